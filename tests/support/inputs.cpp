// The named inputs of the window, driven through its dispatch.
#include "tests/support/inputs.h"

#include <functional>
#include <map>

#include "dispatch/dispatch.h"

namespace tallimo {

void Keys(Calc& c, const std::vector<std::string>& steps) {
    using In = std::function<void(Calc&)>;
    auto key = [](int code) -> In { return [code](Calc& k) { KeyDown(k, code); }; };
    auto typed = [](int ch) -> In { return [ch](Calc& k) { KeyPress(k, ch); }; };
    auto button = [](Button b) -> In { return [b](Calc& k) { Click(k, b); }; };
    auto label = [](Label l, int slot) -> In {
        return [l, slot](Calc& k) { MouseUp(k, l, slot); };
    };
    static const std::map<std::string, In> inputs = {
        {"Enter", typed('\r')},
        {"=", typed('=')},
        {"Down", key(vk::Down)},
        {"Dn", button(Button::Down)},
        {"Up", key(vk::Up)},
        {"BtnUp", button(Button::Up)},
        {"Home", key(vk::Home)},
        {"End", key(vk::End)},
        {"PgUp", key(vk::PageUp)},
        {"PgDn", key(vk::PageDown)},
        {"Ins", key(vk::Insert)},
        {"Del", key(vk::Delete)},
        {"Left", key(vk::Left)},
        {"Right", key(vk::Right)},
        {"Back", typed('\b')},
        {"T", typed('T')},
        {"t", typed('t')},
        {"C", typed('C')},
        {"c", typed('c')},
        {"F", typed('F')},
        {"X", typed('X')},
        {"z", typed('z')},
        {"%", typed('%')},
        {"Word", label(Label::TotalWin0, 0)},
        {"EqaWin", label(Label::EqaWin, 0)},
        {"AnsWin", label(Label::AnsWin, 3)},
        {"TotalWin", label(Label::TotalWin, 0)},
        {"Clr", button(Button::Ac)},
        {"Tax", button(Button::Tax)},
        {"Rec", button(Button::Rec)},
        {"BtnEnd", button(Button::Home)},
        {"BtnIns", button(Button::Ins)},
        {"Seven", [](Calc& k) { Click(k, Button::Num, '7'); }},
        {"Plus", [](Calc& k) { Click(k, Button::Op, '+'); }},
    };
    for (const std::string& step : steps) {
        if (auto in = inputs.find(step); in != inputs.end()) {
            in->second(c);
            continue;
        }
        for (char ch : step) KeyPress(c, ch);
    }
}

}  // namespace tallimo
