// Arbitrary bytes as the body of a servlet reply: whatever arrives, the request must not crash and
// must tell its caller exactly once (a success, or an error with a code). Run with inputs up to
// 256 KB (reply_handler.options), so deeply nested replies are reached.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/Core/DKAppEnvironment.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Paths.h"

namespace {

struct CountingDelegate : DKServer2ViewDelegate {
    int reports = 0;
    bool getDataFromServerSuccess(const base::Value&) override {
        ++reports;
        return true;
    }
    bool getServerError_returnMessage(const std::string& code, const std::string&) override {
        if (code.empty()) std::abort();  // every failure carries a code
        ++reports;
        return true;
    }
};

void setUpOnce() {
    static bool done = [] {
        char folder[] = "/tmp/fuzz-reply-XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        base::Paths::setDataRoot(folder);
        DKAppEnvironment::setReloginBoxHook([] {});
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    auto delegate = std::make_shared<CountingDelegate>();
    auto request = DravikServerJsonDAO::create();
    request->setDelegate(delegate);
    request->finishWithReplyBodyForTesting(std::string(reinterpret_cast<const char*>(data), size));
    if (delegate->reports != 1) std::abort();
    return 0;
}
