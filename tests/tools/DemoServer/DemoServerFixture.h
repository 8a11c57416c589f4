/*
 * Installs the demo data set on a fake server and starts it before each test, then reaches it over
 * HTTP as the client would. Servlet commands go as a JSON body with "opt" and "req" members and
 * come back as an Answer holding the status, the parsed envelope and any Set-Cookie header.
 * Automatic cookie handling is turned off on every request, so the only cookie a request carries
 * is the one passed to it, usually the value loginAs returned. File transfers put their action in
 * a Base64 "File-Action" header and send the caller's body as it is.
 */
#pragma once
// The demo server installed on a fake server, and the client's servlet commands sent to it over
// HTTP as the client sends them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Platform/Base/Base64.h"
#include "Platform/Base/Value.h"
#include "Platform/Net/Http.h"
#include "testing/BuildPaths.h"
#include "testing/FakeServer.h"
#include "tools/demo-server/DemoData.h"

namespace demo_test {

using base::Value;
using testing::FakeServer;

inline const std::string kData = std::string(testing::sourceDir()) + "/tools/demo-server/data";

struct Answer {
    int status = 0;
    Value envelope;
    std::optional<std::string> setCookie;
    std::string code() const { return base::textAt(envelope, "code"); }
    // When the envelope has no "res", this returns a shared static null Value, so callers can
    // chain lookups like res()["data"] without checking first.
    const Value& res() const {
        static const Value none;
        const Value* r = base::member(envelope, "res");
        return r ? *r : none;
    }
};

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data is installed before the server starts, so it is in place for the first request.
        data_.install(server_);
        server_.start();
    }

    // One servlet command, sent as the client sends it, with `cookie` as the only cookie.
    Answer send(const std::string& opt, const Value& req, const std::string& cookie = "") {
        net::Request request;
        request.method = "POST";
        request.url = server_.servletUrl();
        request.timeout = 5;
        // The Cookie header added below is then the only session the server sees, which is how a
        // request without a cookie gets code "4".
        request.handleCookies = false;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        if (!cookie.empty()) request.headers.push_back({"Cookie", cookie});
        request.body = base::toJson(Value{{"opt", opt}, {"req", req}});
        auto result = net::sendSynchronous(request);
        EXPECT_TRUE(result.ok());
        Answer a;
        a.status = result.response.status;
        a.envelope = base::parseJson(result.body);
        a.setCookie = result.response.header("Set-Cookie");
        return a;
    }

    static Value loginReq(const std::string& pid, const std::string& uid, const std::string& pwd,
                          const std::string& acode = "") {
        Value req{{"pid", pid}, {"uid", uid}, {"pwd", pwd}, {"imei", "7.0"}, {"imsi", ""}};
        // "acode" is sent only when given, so a first attempt carries no picture code member at
        // all.
        if (!acode.empty()) req["acode"] = acode;
        return req;
    }

    // The session cookie of a successful login.
    std::string loginAs(const std::string& pid, const std::string& uid, const std::string& pwd,
                        const std::string& acode = "") {
        Answer a = send("login", loginReq(pid, uid, pwd, acode));
        EXPECT_EQ(a.code(), "0");
        EXPECT_TRUE(a.setCookie.has_value());
        // Keeps only the name=value part before the first ';'. For example, "DKSESSION=abc;
        // Path=/" becomes "DKSESSION=abc", and a reply without Set-Cookie gives "".
        return a.setCookie ? a.setCookie->substr(0, a.setCookie->find(';')) : std::string();
    }

    // A file transfer on the servlet: `fileAction` is the File-Action text before its Base64.
    net::Result transfer(const std::string& fileAction, const std::string& body, const std::string& cookie) {
        net::Request request;
        request.method = "POST";
        request.url = server_.servletUrl();
        request.timeout = 5;
        request.handleCookies = false;
        request.headers = {{"File-Action", base::base64Encode(fileAction)}, {"Cookie", cookie}};
        request.body = body;
        return net::sendSynchronous(request);
    }

    net::Result get(const std::string& url, const std::string& proxy = "") {
        net::Request request;
        request.url = url;
        request.timeout = 5;
        request.proxy = proxy;
        request.handleCookies = false;
        return net::sendSynchronous(request);
    }

    // rfind from position 0 matches only a prefix, so the eight-byte PNG signature must open the
    // body.
    static bool isPng(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0; }

    demo::DemoData data_{kData};
    FakeServer server_;
};

}  // namespace demo_test
