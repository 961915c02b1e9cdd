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
    // The folder's name starts with "tallimo-" and the stem, to tell whose it is.
    explicit ScratchFolder(std::string_view stem = "") {
        std::string name = "tallimo-";
        if (!stem.empty()) name.append(stem).append("-");
        std::string tmpl = (std::filesystem::temp_directory_path() / (name + "XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder like " + tmpl);
        }
        path_ = tmpl;
    }
    ~ScratchFolder() {
        // A test may have taken the write bits of the folder or of a folder inside.
        ::chmod(path_.c_str(), 0755);
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
            if (e.is_directory(ec)) {
                std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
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
