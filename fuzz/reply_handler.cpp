// Arbitrary bytes as the body of a servlet reply: whatever arrives, the request must not crash and
// must tell its caller exactly once (a success, or an error with a code); a redirect is never a
// success. An input that starts with "HTTP nnn\n" is a reply of status nnn with the rest as its
// body; any other input is a body of status 200. Run with inputs up to 256 KB
// (reply_handler.options), so deeply nested replies are reached.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Paths.h"
#include "fuzz/scratch.h"

namespace {

struct CountingDelegate : DKServer2ViewDelegate {
    int reports = 0;
    int successes = 0;
    bool getDataFromServerSuccess(const base::Value&) override {
        ++reports;
        ++successes;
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
        base::Paths::setDataRoot(fuzzing::scratchFolder("fuzz-reply").string());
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
    std::string body(reinterpret_cast<const char*>(data), size);
    int status = 200;
    if (body.size() >= 9 && body.compare(0, 5, "HTTP ") == 0 && body[8] == '\n' &&
        std::isdigit(static_cast<unsigned char>(body[5])) && std::isdigit(static_cast<unsigned char>(body[6])) &&
        std::isdigit(static_cast<unsigned char>(body[7]))) {
        status = std::stoi(body.substr(5, 3));
        body.erase(0, 9);
    }
    request->finishWithReplyBodyForTesting(std::move(body), status);
    if (delegate->reports != 1) std::abort();
    if (status >= 300 && status < 400 && delegate->successes != 0) std::abort();
    return 0;
}
