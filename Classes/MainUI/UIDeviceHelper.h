#pragma once
// Facts of the device the client runs on.
class UIDeviceHelper {
public:
    UIDeviceHelper() = delete;
    static constexpr double kUnknownMemory = 2147483647;
    // Free memory in megabytes (available pages x page size / 1024 / 1024); kUnknownMemory when the
    // host does not tell.
    static double availableMemory();
};
