/*
 * Collects diagnostic lines under one mutex. While any LogCapture is alive, every line goes to a
 * shared buffer instead of stderr. Otherwise log() prints unless quieted, and debugLog() prints
 * only when the environment asks for it.
 */
#include "Platform/Base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace base {
namespace {
std::mutex gLogMutex;
// Count of live captures; while it is nonzero every line is diverted into gLines.
int gCaptures = 0;
bool gQuiet = false;
std::vector<std::string> gLines;
}  // namespace

void log(const std::string& line) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gCaptures > 0) {
        gLines.push_back(line);
        return;
    }
    if (!gQuiet) std::fprintf(stderr, "%s\n", line.c_str());
}

void debugLog(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        if (gCaptures > 0) {
            gLines.push_back(line);
            return;
        }
    }
    // The lock is released above because log() takes the same non-recursive mutex again.
    const char* wanted = std::getenv("DRAVIK_DEBUG_LOG");
    if (wanted && *wanted && std::strcmp(wanted, "0") != 0) log(line);
}

void setLogQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gQuiet = quiet;
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    // Only the outermost capture clears the buffer, and lines stay in it after the last capture
    // ends.
    if (gCaptures++ == 0) gLines.clear();
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    --gCaptures;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLines;
}

bool LogCapture::contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(gLogMutex);
    for (const auto& l : gLines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace base
