// A fresh folder of the test's own under the temporary folder, so that tests that run at once,
// also from two gates on one machine, never share a file.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/text.h"

namespace tallimo {

// Made when constructed; removed with everything in it when it goes.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tallimo-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder like " + tmpl);
        }
        path_ = tmpl;
    }
    ~ScratchFolder() {
        ::chmod(path_.c_str(), 0755);  // a test may have made it read-only
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of name inside the folder.
    std::string In(std::string_view name) const { return PathIn(path_, name); }

  private:
    std::string path_;
};

}  // namespace tallimo
