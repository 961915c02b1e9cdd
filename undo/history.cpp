// The two stacks of records and the redraw on arriving at one.
#include "undo/history.h"

#include <algorithm>

#include "core/amount.h"
#include "tape/commit.h"
#include "tape/subtotal.h"

namespace tallimo {

namespace {

void PushBounded(std::deque<State>& steps, const State& s) {
    if (steps.size() == kUndoSteps) steps.pop_front();
    steps.push_back(s);
}

// The editor holds the current row as loading it puts it there: a stored row's equation with
// the cursor behind it (on the last cell of a full line), an empty row or the new row empty.
bool EditorAsLoaded(const State& s) {
    if (s.CurRow > s.LastRow) return s.EqaLen == 0 && s.CurEqa.empty();
    const std::string& eqa = s.RowEqa[s.CurRow];
    if (eqa == "0") return s.EqaLen == 0 && s.CurPos == 0 && s.CurEqa == "0";
    const int len = static_cast<int>(eqa.size());
    return s.CurEqa == eqa && s.EqaLen == len && s.CurPos == std::min(len, kLastCell);
}

// Rows only added at the end, the rows before them untouched: what entering lines does.
bool OnlyAppended(const State& before, const State& after) {
    if (after.LastRow <= before.LastRow) return false;
    for (int r = 0; r <= before.LastRow; ++r) {
        if (before.RowEqa[r] != after.RowEqa[r] || before.RowAns[r] != after.RowAns[r])
            return false;
    }
    return true;
}

}  // namespace

bool SameTape(const State& a, const State& b) {
    if (a.LastRow != b.LastRow || a.TotalAmt != b.TotalAmt) return false;
    for (int r = 0; r <= a.LastRow; ++r) {
        if (a.RowEqa[r] != b.RowEqa[r] || a.RowAns[r] != b.RowAns[r]) return false;
    }
    return true;
}

void History::Start(const State& s) {
    undo_.clear();
    redo_.clear();
    last_ = s;
    clean_ = s;
}

void History::AfterInput(const State& s, bool adds_tax) {
    if (!SameTape(s, last_)) {
        // The record before the change is the last clean one, unless the tape had already
        // changed since then (a tax line that failed after its commit, say): then the record
        // just before this input.
        if (adds_tax || !OnlyAppended(last_, s))
            PushBounded(undo_, SameTape(clean_, last_) ? clean_ : last_);
        redo_.clear();
    }
    if (s.Reading == kOff && s.SubMode == kOff && EditorAsLoaded(s)) clean_ = s;
    last_ = s;
}

const State& History::Current(const State& s) const { return SameTape(clean_, s) ? clean_ : s; }

bool History::Undo(Calc& c) { return Step(undo_, redo_, c); }

bool History::Redo(Calc& c) { return Step(redo_, undo_, c); }

bool History::Step(std::deque<State>& from, std::deque<State>& to, Calc& c) {
    if (from.empty()) return false;
    PushBounded(to, Current(c));
    const State back = from.back();
    from.pop_back();
    Arrive(c, back);
    return true;
}

void History::Arrive(Calc& c, const State& s) {
    static_cast<State&>(c) = s;
    ShowAll(c);
    // An empty tape shows a blank total, as after emptying it.
    c.TotalWin = c.LastRow < 0 ? BlankAns() : FormatAmount(c.TotalAmt);
    c.TotalWin0 = kTotalWord;
    last_ = c;
    clean_ = c;
}

}  // namespace tallimo
