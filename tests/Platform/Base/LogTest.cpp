/*
 * Checks that debug lines reach stderr only when DRAVIK_DEBUG_LOG holds a true value, while plain
 * lines always do, and that a LogCapture records debug lines either way. stderrOf swaps descriptor
 * 2 for a temporary file around the call, then restores both the descriptor and the variable.
 */
#include "Platform/Base/Log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// What `write` sends to stderr while `DRAVIK_DEBUG_LOG` is `wanted` (null: not set).
template <class F>
std::string stderrOf(const char* wanted, F write) {
    const char* before = std::getenv("DRAVIK_DEBUG_LOG");
    const std::string kept = before ? before : "";
    if (wanted) setenv("DRAVIK_DEBUG_LOG", wanted, 1);
    else unsetenv("DRAVIK_DEBUG_LOG");

    // Flushing before the swap keeps earlier buffered output out of the capture. Flushing after
    // the call gets the captured output into the file before descriptor 2 is restored.
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(sink), STDERR_FILENO);
    write();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    std::string text;
    std::rewind(sink);
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, sink)) > 0;) text.append(buf, n);
    std::fclose(sink);
    if (before) setenv("DRAVIK_DEBUG_LOG", kept.c_str(), 1);
    else unsetenv("DRAVIK_DEBUG_LOG");
    return text;
}

TEST(Log, DebugLinesReachStderrOnlyWhenAskedFor) {
    struct Case {
        const char* wanted;
        bool shown;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted ? c.wanted : "(unset)");
        const std::string out = stderrOf(c.wanted, [] {
            base::debugLog("touchesMoved");
            base::log("http: request failed");
        });
        EXPECT_EQ(out.find("touchesMoved") != std::string::npos, c.shown) << out;
        EXPECT_NE(out.find("http: request failed"), std::string::npos) << "plain lines always show";
    }
}

TEST(Log, ACaptureRecordsDebugLinesToo) {
    const std::string out = stderrOf(nullptr, [] {
        base::LogCapture capture;
        base::debugLog("/tmp/signed.png save ok!");
        EXPECT_TRUE(capture.contains("save ok!"));
    });
    // Nothing reached stderr, so recording does not depend on the variable.
    EXPECT_EQ(out, "");
}

}  // namespace
