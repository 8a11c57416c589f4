#pragma once
// A request delegate for benchmarks: it only notes that the request ended, and whether it failed.
#include <string>

#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/Value.h"

class DoneDelegate : public DKServer2ViewDelegate {
public:
    bool getDataFromServerSuccess(const base::Value&) override {
        done = true;
        return true;
    }
    bool getServerError_returnMessage(const std::string&, const std::string&) override {
        done = failed = true;
        return true;
    }
    bool done = false;
    bool failed = false;
};
