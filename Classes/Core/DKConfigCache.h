#pragma once
// DKConfigCache: a process-wide object that screens reach through their base screen; it holds
// nothing and offers nothing beyond its one instance.
class DKConfigCache {
public:
    static DKConfigCache& instance();

    DKConfigCache() = default;
    DKConfigCache(const DKConfigCache&) = delete;
    DKConfigCache& operator=(const DKConfigCache&) = delete;
};
