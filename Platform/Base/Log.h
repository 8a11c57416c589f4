#pragma once
// Free-text diagnostic log. Lines go to stderr unless captured; tests read what was logged.
#include <string>
#include <vector>

namespace base {

void log(const std::string& line);
// A line only someone tracing the client wants (each touch of a drawing, each file written): it
// reaches stderr only while the environment sets DRAVIK_DEBUG_LOG (to anything but "" or "0");
// a capture records it like any other line.
void debugLog(const std::string& line);

class LogCapture {
public:
    LogCapture();   // starts capturing (nested captures share one buffer)
    ~LogCapture();  // stops
    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

// Silences stderr output of the log (the headless runner and benchmarks use it).
void setLogQuiet(bool quiet);

}  // namespace base
