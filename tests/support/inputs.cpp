// The tests' one map of input names: each input built from the dispatch's own entry points and
// paired with the operation its binding reaches.
#include "tests/support/inputs.h"

#include <cassert>
#include <map>

#include "core/alphabet.h"
#include "dispatch/dispatch.h"
#include "editor/derived.h"
#include "editor/editor.h"
#include "persist/persist.h"
#include "tape/commit.h"
#include "tape/navigate.h"
#include "tape/rows.h"
#include "tape/subtotal.h"
#include "tape/tax.h"
#include "voice/speak.h"

namespace tallimo {

namespace {

using Run = std::function<void(Calc&)>;

// The code is captured by value, so the returned Run can be stored and called long after this
// function has returned.
Run Key(int code) {
    return [code](Calc& c) { KeyDown(c, code); };
}
Run Typed(char ch) {
    // The cast keeps a character with its high bit set from reaching KeyPress as a negative number
    // where char is signed.
    return [ch](Calc& c) { KeyPress(c, static_cast<unsigned char>(ch)); };
}
Run Pressed(Button b, int index = 0) {
    return [b, index](Calc& c) { Click(c, b, index); };
}
Run Released(Label l, int slot = 0) {
    return [l, slot](Calc& c) { MouseUp(c, l, slot); };
}
// What a character of the line's alphabet does when it is put in directly.
Run PutIn(char ch) {
    // The choice between PutOp and PutKey is made here, when the Run is built, not each time it is
    // called.
    if (IsOperator(ch)) return [ch](Calc& c) { PutOp(c, ch); };
    return [ch](Calc& c) { PutKey(c, ch); };
}

// Pairs two routes for each name: Send goes in through KeyDown, KeyPress, Click or MouseUp, while
// Op calls the tape or editor function itself. Names have to stay unique across all the groups
// below, because FindInput indexes them in one map.
std::vector<NamedInput> BuildInputs() {
    std::vector<NamedInput> in = {
        {"Left", Key(vk::Left), CursorLeft},
        {"Right", Key(vk::Right), CursorRight},
        {"Up", Key(vk::Up), RowUp},
        {"Down", Key(vk::Down), RowDown},
        {"Home", Key(vk::Home), GoHome},
        {"End", Key(vk::End), GoEnd},
        {"PgUp", Key(vk::PageUp), [](Calc& c) { PageMove(c, -kSlots); }},
        {"PgDn", Key(vk::PageDown), [](Calc& c) { PageMove(c, +kSlots); }},
        {"Ins", Key(vk::Insert), InsertKey},
        {"Del", Key(vk::Delete), DeleteKey},
    };
    // A one-character step such as "7" is therefore a named input too, and is found by name before
    // it could be taken as text.
    for (char ch : std::string_view("0123456789. ()+-*/")) {
        in.push_back({std::string(1, ch), Typed(ch), PutIn(ch)});
    }
    // Shared by F, f and BtnRec. The files are looked up from the calculator at call time, so the
    // Run works with whichever Calc it is given.
    const Run save = [](Calc& c) { RowDownSave(c, FilesOf(c)); };
    // The comma is typed as a comma but its operation puts in a point, so "," and "." must leave
    // the same line. Letters are listed in both cases because each case is a separate character to
    // KeyPress.
    const NamedInput characters[] = {
        {",", Typed(','), PutIn('.')},  {"Back", Typed('\b'), BackSpace},
        {"%", Typed('%'), PutPercent},  {"Enter", Typed('\r'), RowDown},
        {"=", Typed('='), RowDown},     {"F", Typed('F'), save},
        {"f", Typed('f'), save},        {"S", Typed('S'), SpeakTape},
        {"s", Typed('s'), SpeakTape},   {"T", Typed('T'), ToggleTotal},
        {"t", Typed('t'), ToggleTotal}, {"C", Typed('C'), CopyTotal},
        {"c", Typed('c'), CopyTotal},   {"X", Typed('X'), AddTax},
        {"x", Typed('x'), AddTax},      {"Z", Typed('Z'), AddTax},
        {"z", Typed('z'), AddTax},
    };
    in.insert(in.end(), std::begin(characters), std::end(characters));
    const NamedInput buttons[] = {
        {"BtnAc", Pressed(Button::Ac), ClearAll},
        {"BtnIns", Pressed(Button::Ins), InsertKey},
        {"BtnDel", Pressed(Button::Del), DeleteKey},
        {"BtnHome", Pressed(Button::Home), GoHome},
        {"BtnRec", Pressed(Button::Rec), save},
        {"BtnLeft", Pressed(Button::Left), CursorLeft},
        {"BtnRight", Pressed(Button::Right), CursorRight},
        {"BtnUp", Pressed(Button::Up), RowUp},
        {"BtnCk", Pressed(Button::Ck), SpeakTape},
        {"BtnDown", Pressed(Button::Down), RowDown},
        {"BtnTax", Pressed(Button::Tax), AddTax},
    };
    in.insert(in.end(), std::begin(buttons), std::end(buttons));
    for (char ch : std::string_view("0123456789.")) {
        // The index sent with a Num or Op button is the character's code, not the digit's value:
        // "BtnNum 7" clicks with '7', which is 55, and not with 7.
        in.push_back({std::string("BtnNum ") + ch, Pressed(Button::Num, ch), PutIn(ch)});
    }
    for (char ch : std::string_view("+-*/")) {
        in.push_back({std::string("BtnOp ") + ch, Pressed(Button::Op, ch), PutIn(ch)});
    }
    for (int s = 0; s < kSlots; ++s) {
        // The leading space is part of the name, giving "EqaWin 0" and "AnsWin 0". The lambdas
        // below copy s, since the loop variable is gone when they run.
        const std::string slot = " " + std::to_string(s);
        in.push_back(
            {"EqaWin" + slot, Released(Label::EqaWin, s), [s](Calc& c) { RecallEqa(c, s); }});
        in.push_back(
            {"AnsWin" + slot, Released(Label::AnsWin, s), [s](Calc& c) { RecallAns(c, s); }});
    }
    // The total is recalled as the slot after the last one: the answers use 0 to kSlots - 1, and
    // kSlots itself means the total.
    in.push_back({"TotalWin", Released(Label::TotalWin), [](Calc& c) { RecallAns(c, kSlots); }});
    in.push_back({"TotalWin0", Released(Label::TotalWin0), ToggleTotal});
    return in;
}

}  // namespace

const std::vector<NamedInput>& AllInputs() {
    // Built at the first call and not changed afterwards, so the pointers that FindInput hands out
    // stay valid for the rest of the run.
    static const std::vector<NamedInput> inputs = BuildInputs();
    return inputs;
}

const NamedInput* FindInput(std::string_view name) {
    // The index points into the vector of AllInputs, which must be held by reference for that. The
    // transparent std::less<> lets a string_view be looked up without making a string of it.
    static const auto by_name = [] {
        std::map<std::string, const NamedInput*, std::less<>> index;
        for (const NamedInput& in : AllInputs()) {
            // emplace keeps the earlier entry when a name is repeated and reports false, which the
            // assert turns into a stop.
            const bool fresh = index.emplace(in.Name, &in).second;
            assert(fresh);  // one name, one input
            (void)fresh;
        }
        return index;
    }();
    const auto found = by_name.find(name);
    return found == by_name.end() ? nullptr : found->second;
}

// A step is looked up whole before it is taken as text: "Left" moves the cursor once, while "12+3"
// has no entry and is typed as four characters. A misspelt name is thus typed letter by letter,
// not reported. An empty step does nothing.
void SendInputs(Calc& c, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        if (const NamedInput* in = FindInput(step)) {
            in->Send(c);
            continue;
        }
        for (char ch : step) KeyPress(c, static_cast<unsigned char>(ch));
    }
}

void RunOperations(Calc& c, const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
        if (const NamedInput* in = FindInput(step)) {
            in->Op(c);
            continue;
        }
        for (char ch : step) {
            // A misspelt name falls through to here, and the assert stops at its first character
            // outside the line's alphabet. The text "12+3" passes and becomes PutKey, PutKey,
            // PutOp, PutKey.
            assert(IsLineChar(ch));
            PutIn(ch)(c);
        }
    }
}

}  // namespace tallimo
