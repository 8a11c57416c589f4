#pragma once
// The client assembled: the hooks through which its lower floors reach what lies above them (the
// re-login box the server layer shows for code "4", the viewers DKFunction opens a server file
// in). Given when the program starts; a test that starts the client afresh gives them again after
// forgetting every hook.
class DKClientHooks {
public:
    DKClientHooks() = delete;
    static void install();
};
