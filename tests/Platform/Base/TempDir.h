#pragma once
// A scratch folder for one test, removed with everything in it at the end.
#include <cstdlib>
#include <string>

#include "Platform/Base/Files.h"

namespace base::testing {

class TempDir {
public:
    TempDir() {
        std::string tmpl = "/tmp/dravik-base-test-XXXXXX";
        if (::mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempDir() {
        if (!path_.empty()) base::Files::removeItem(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace base::testing
