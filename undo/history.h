// Undo and redo of the changes that remove or replace rows: the records to go back to, kept in
// memory only, and how the window is redrawn on arriving at one.
#pragma once

#include <cstddef>
#include <deque>

#include "core/state.h"

namespace tallimo {

// How many changes can be undone (and redone) at most; the oldest are forgotten first.
inline constexpr std::size_t kUndoSteps = 100;

// Follows the inputs by what each did (the calculator's outcome record). A change counts when
// an input emptied the tape, removed, replaced or inserted a row, or added the tax row; a row
// appended by entering a line on the new row does not count, but like every change of the tape
// it ends what could be redone. Undo brings back the whole record as it stood at the last
// moment before the change when the editor showed the tape as loaded (a line being typed there
// is not kept), and draws the window, the total and the editor as loading that tape at that
// row does. The tax rate is not taken back: the one set last stays in use.
class History {
  public:
    // The record the calculator starts from, after loading the tape.
    void Start(const State& s);
    // After every input, with what it did in c.Did.
    void AfterInput(const Calc& c);
    // Back to the record before the last change, or to the record before the last undo, noting
    // the step in c.Did.Undo. False, with nothing changed, when there is none.
    bool Undo(Calc& c);
    bool Redo(Calc& c);

    std::size_t UndoSteps() const { return undo_.size(); }
    std::size_t RedoSteps() const { return redo_.size(); }

  private:
    // A record to go back to, and the change that going there takes back or makes again.
    struct Step {
        State Record;
        Change What = Change::None;
        int Row = 0;
    };

    // The record now, as the other stack keeps it.
    const State& Current(const State& s) const;
    // Goes to the last record of from, keeping the record now on to.
    bool Apply(std::deque<Step>& from, std::deque<Step>& to, bool redo, Calc& c);
    void Arrive(Calc& c, const State& s);

    std::deque<Step> undo_;
    std::deque<Step> redo_;
    State clean_;         // the last record whose editor showed the tape as loaded
    State changed_;       // the record after the last change of the tape, while not clean
    bool dirty_ = false;  // the tape changed since clean_
};

}  // namespace tallimo
