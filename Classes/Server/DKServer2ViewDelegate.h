#pragma once
// DKServer2ViewDelegate: what the caller of a server request hears back. Every operation is
// optional: the defaults answer false ("does not answer"), and a request that has an error to
// report and finds it unanswered turns to the error presenter where the protocol says so.
// An override that handles the call returns true.
//
// Requests hold their delegate weakly (std::weak_ptr): a delegate that goes away is simply not
// called any more.
#include <string>

#include "Platform/Base/Value.h"

class DKServer2ViewDelegate {
public:
    virtual ~DKServer2ViewDelegate() = default;

    // The request succeeded: the reply's "res" (null when the reply had none), or the cached
    // layout when the facade answers from the layout cache (then within the request call itself).
    virtual bool getDataFromServerSuccess(const base::Value& result) {
        (void)result;
        return false;
    }
    // The same reply handed over for the delegate to keep (a list moves its rows out of it
    // instead of copying them); by default it is read as above.
    virtual bool takeDataFromServer(base::Value&& result) { return getDataFromServerSuccess(result); }
    // The same, with the reply's own "msg" beside its "res" (empty when it has none), for a caller
    // that tells the user what the server said of a success; by default the message is not needed.
    virtual bool takeDataFromServer_returnMessage(base::Value&& result, const std::string& message) {
        (void)message;
        return takeDataFromServer(std::move(result));
    }
    // Declared for callers that implement it; no request sends it.
    virtual bool getServerSuccess_returnMessage(const std::string& code, const std::string& message) {
        (void)code, (void)message;
        return false;
    }
    // The request failed: "99" for a failed connection, "100" for an exception or a reply that
    // is not JSON, otherwise the server's "code" with its "msg".
    virtual bool getServerError_returnMessage(const std::string& code, const std::string& message) {
        (void)code, (void)message;
        return false;
    }
};
