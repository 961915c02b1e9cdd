// A tape made as the user makes it in the window, for the tests that print it from outside.
#pragma once

#include <string>
#include <vector>

namespace tallimo {

// The lines typed in a window started on the folder dir (empty, so its tape is), each
// committed with Enter; a line Enter refuses is typed away with Backspace. F then saves the
// tape into dir. Returns the numbers (from 1) of the lines Enter refused.
std::vector<int> TypeAndSave(const std::vector<std::string>& lines, const std::string& dir);

}  // namespace tallimo
