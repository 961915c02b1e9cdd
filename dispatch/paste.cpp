// Pasting: the lines of the clipboard typed and entered through the same bindings as keys, all
// or none of them.
#include "dispatch/dispatch.h"
#include "paste/amounts.h"
#include "tape/navigate.h"

namespace tallimo {

namespace {

// Types a line's characters into the edited line as keys would.
void TypeLine(Calc& c, const std::string& line) {
    for (char ch : line) tallimo::KeyPress(c, static_cast<unsigned char>(ch));
}

}  // namespace

void Inputs::Paste(std::string_view text, char decimal) {
    c_.Did = {};
    if (c_.Reading != kOff) return;
    if (c_.SubMode != kOff) {
        Refuse(c_, Refusal::SubtotalMode);
        return;
    }
    const std::vector<std::string_view> lines = PastedLines(text);
    if (lines.empty()) return;
    std::vector<std::string> typed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PastedLine line = ReadPastedLine(lines[i], decimal);
        // A line too long for the editor would be cut at its last cell.
        const std::size_t room = lines.size() == 1 ? kLineCells - c_.EqaLen : kLineCells;
        if (line.Problem != Refusal::None || line.Line.size() > room) {
            c_.Did.PasteRefused = static_cast<int>(i);
            Refuse(c_, line.Problem != Refusal::None ? line.Problem : Refusal::LineFull);
            return;
        }
        typed.push_back(line.Line);
    }
    if (typed.size() == 1) {
        TypeLine(c_, typed[0]);
        After();
        return;
    }
    // The rows go in from the new row on; what stood in the editor is entered first, as End
    // enters it. Should any line be refused, the tape and the window go back to how they were.
    const State before = c_;
    const Labels shown = c_;
    if (c_.CurRow <= c_.LastRow || !c_.LineIsEmpty()) GoEnd(c_);
    for (std::size_t i = 0; i < typed.size() && c_.Did.Refused == Refusal::None; ++i) {
        TypeLine(c_, typed[i]);
        tallimo::KeyPress(c_, '\r');
        if (c_.Did.Refused == Refusal::None) {
            ++c_.Did.Pasted;
        } else {
            c_.Did.PasteRefused = static_cast<int>(i);
        }
    }
    if (c_.Did.Refused != Refusal::None) {
        Outcome refused;
        refused.Refused = c_.Did.Refused;
        refused.PasteRefused = c_.Did.PasteRefused;
        static_cast<State&>(c_) = before;
        static_cast<Labels&>(c_) = shown;
        c_.Did = refused;
        return;
    }
    After();
}

}  // namespace tallimo
