// Every input of the window by one name, as the dispatch receives it, with the operation it
// reaches: the one map of names to inputs that the tests drive the calculator with.
//   keys        Left Right Up Down Home End PgUp PgDn Ins Del
//   characters  each as itself ("7", "+", " ", "T", "t", "=", "%", ","), and Enter, Back
//   buttons     BtnAc BtnIns BtnDel BtnHome BtnRec BtnLeft BtnRight BtnUp BtnCk BtnDown
//               BtnTax, and the members "BtnNum 0" .. "BtnNum 9", "BtnNum .", "BtnOp +" ..
//   labels      "EqaWin 0" .. "EqaWin 6", "AnsWin 0" .. "AnsWin 6", TotalWin, TotalWin0
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace tallimo {

struct NamedInput {
    std::string Name;
    // The input as the window hands it to the dispatch, guards and all.
    std::function<void(Calc&)> Send;
    // The operation it reaches, called directly: the one it reaches with no read-back, outside
    // subtotal mode, below row 0 and above row 99, on a row with a typed line. (There "+" is
    // PutOp, the End button goes home, Clr clears the tape and S reads it.)
    std::function<void(Calc&)> Op;
};

// Every bound input, keys first, then characters, buttons and labels.
const std::vector<NamedInput>& AllInputs();

// The input of that name, or nullptr when there is none.
const NamedInput* FindInput(std::string_view name);

// Sends each step through the dispatch: a named input, or else text typed character by
// character.
void SendInputs(Calc& c, const std::vector<std::string>& steps);

// Runs each step's operation directly, without the dispatch and its guards: a named input's
// operation, or else the text put in key by key (PutKey and PutOp).
void RunOperations(Calc& c, const std::vector<std::string>& steps);

}  // namespace tallimo
