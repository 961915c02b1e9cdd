// Typing lines into a window of the tests and saving its tape with F.
#include "tests/app/window_tape.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/text.h"
#include "dispatch/dispatch.h"
#include "store/datafile.h"
#include "tests/support/fake_ports.h"
#include "voice/speak.h"

namespace tallimo {

// Drives a fresh calculator with key presses and takes a line as refused when Enter leaves LastRow
// where it was. The expectations at the end check that the save succeeded and that the data file
// exists in dir.
std::vector<int> TypeAndSave(const std::vector<std::string>& lines, const std::string& dir) {
    FakeCalc f;
    StartUp(f.C, dir, PathIn(dir, kVoiceFolderName));
    std::vector<int> refused;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int rows = f.C.LastRow;
        for (char ch : lines[i]) KeyPress(f.C, static_cast<unsigned char>(ch));
        KeyPress(f.C, '\r');
        if (f.C.LastRow == rows) {
            refused.push_back(static_cast<int>(i) + 1);
            while (f.C.EqaLen > 0) KeyPress(f.C, '\b');
        }
    }
    // F enters a line still being typed before it saves, so the text of a refused line must be
    // gone by now.
    KeyPress(f.C, 'F');
    EXPECT_FALSE(f.C.Did.SaveFailed.has_value());
    EXPECT_TRUE(std::filesystem::exists(PathIn(dir, kDataFileName)));
    return refused;
}

}  // namespace tallimo
