// A folder of the test's own under the temporary folder, made with a unique name and removed
// with everything in it at the end, so that tests and gates running side by side never meet.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tallimo {

class TempFolder {
  public:
    explicit TempFolder(const std::string& stem) {
        std::string name =
            (std::filesystem::temp_directory_path() / ("tallimo-" + stem + "-XXXXXX")).string();
        EXPECT_NE(::mkdtemp(name.data()), nullptr) << "cannot make a folder like " << name;
        Path = name;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        // A test may have taken away the write bits of a folder inside.
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Path, ec)) {
            if (e.is_directory(ec)) {
                std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::remove_all(Path, ec);
    }

    std::filesystem::path Path;
};

}  // namespace tallimo
