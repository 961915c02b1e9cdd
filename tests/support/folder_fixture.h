// What the data file's tests share: the example tape's file, amounts in cents, and a fresh
// folder for each test with ways to put bytes into it and read them back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/amount.h"
#include "tests/support/scratch_folder.h"

namespace tallimo {

// The tape of the rows 1+2 (answer 3) and 10/4 (answer 2.5) at 5 %, as the calculator saves it.
inline constexpr const char* kExample =
    "5\r\n"
    " 1 \r\n"
    "1+2\r\n"
    " 3 \r\n"
    "10/4\r\n"
    " 2.5 \r\n"
    " 5.5 \r\n";

inline Amount Cents(std::int64_t cents) { return Amount{cents * (kAmountScale / 100)}; }

class FolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.emplace();
        dir_ = folder_->Path();
    }
    void TearDown() override { folder_.reset(); }

    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The names in the test's folder, sorted.
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<ScratchFolder> folder_;
    std::string dir_;
};

}  // namespace tallimo
