// The two stacks of records and the redraw on arriving at one.
#include "undo/history.h"

#include <algorithm>
#include <utility>

#include "core/amount.h"
#include "tape/commit.h"
#include "tape/subtotal.h"

namespace tallimo {

namespace {

template <class T>
void PushBounded(std::deque<T>& steps, T s) {
    if (steps.size() == kUndoSteps) steps.pop_front();
    steps.push_back(std::move(s));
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

}  // namespace

void History::Start(const State& s) {
    undo_.clear();
    redo_.clear();
    clean_ = s;
    dirty_ = false;
}

void History::AfterInput(const Calc& c) {
    const Outcome& did = c.Did;
    if (did.TapeChanged()) {
        // The record before the change is the last clean one, unless the tape had already
        // changed since then (a tax line that failed after its commit, say): then the record
        // that change left.
        if (const Change what = did.UndoableChange(); what != Change::None)
            PushBounded(undo_, Step{dirty_ ? changed_ : clean_, what, did.ChangedRow()});
        redo_.clear();
        dirty_ = true;
    }
    if (c.Reading == kOff && c.SubMode == kOff && EditorAsLoaded(c)) {
        clean_ = c;
        dirty_ = false;
    } else if (did.TapeChanged()) {
        changed_ = c;
    }
}

const State& History::Current(const State& s) const { return dirty_ ? s : clean_; }

bool History::Undo(Calc& c) { return Apply(undo_, redo_, false, c); }

bool History::Redo(Calc& c) { return Apply(redo_, undo_, true, c); }

bool History::Apply(std::deque<Step>& from, std::deque<Step>& to, bool redo, Calc& c) {
    if (from.empty()) return false;
    Step back = std::move(from.back());
    from.pop_back();
    PushBounded(to, Step{Current(c), back.What, back.Row});
    Arrive(c, back.Record);
    c.Did.Undo = Stepped{redo, back.What, back.Row};
    return true;
}

void History::Arrive(Calc& c, const State& s) {
    // The tax rate is not a change of the tape: the one set last stays in use.
    std::string rate = std::move(c.TaxRate);
    static_cast<State&>(c) = s;
    c.TaxRate = std::move(rate);
    ShowAll(c);
    // An empty tape shows a blank total, as after emptying it.
    c.TotalWin = c.LastRow < 0 ? BlankAns() : FormatAmount(c.TotalAmt);
    c.TotalWin0 = kTotalWord;
    c.TotalOutOfRange = false;
    clean_ = c;
    dirty_ = false;
}

}  // namespace tallimo
