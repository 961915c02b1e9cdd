// Driving the calculator through the window's dispatch by the names of its inputs.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

namespace tallimo {

// Runs steps in order through the dispatch: "Enter", "=", "Down", "Dn", "Up", "BtnUp", "Home",
// "End", "PgUp", "PgDn", "Ins", "Del", "Left", "Right", "Back", "T", "t", "C", "c", "F", "X",
// "z", "%", "Word", "EqaWin", "AnsWin" (slot 3), "TotalWin", "Clr", "Tax", "Rec", "BtnEnd",
// "BtnIns", "Seven", "Plus" name inputs; any other step is typed character by character.
void Keys(Calc& c, const std::vector<std::string>& steps);

}  // namespace tallimo
