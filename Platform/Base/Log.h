#pragma once
// Free-text diagnostic log. Lines go to stderr unless captured; tests read what was logged.
#include <string>
#include <vector>

namespace base {

void log(const std::string& line);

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
