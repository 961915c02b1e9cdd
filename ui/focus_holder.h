// The focus holder: the small scroll bar whose only job is to hold the keyboard focus,
// presented to a screen reader as what it is for, the line editor: editable text whose text is
// the edited line and whose caret is the line's cursor, named with the row it edits.
#pragma once

#include <QScrollBar>
#include <string>

#include "core/state.h"

class QAccessibleInterface;

namespace tallimo {

class FocusHolder : public QScrollBar {
    Q_OBJECT
  public:
    FocusHolder(const Calc& calc, QWidget* parent);

    const Calc& Calculator() const { return calc_; }
    // "Keyboard entry, row 3".
    QString EntryName() const;
    // The edited line as typed, without the cursor's marks.
    QString Line() const;

    // Tells a screen reader what an input changed of the line, its cursor and its row.
    void Follow();

  protected:
    // It reaches a pixel into the window's bottom-right corner and draws nothing there, so
    // that no sliver of it shows.
    void paintEvent(QPaintEvent*) override {}

  private:
    const Calc& calc_;
    QString line_;
    int cursor_ = 0;
    int row_ = 0;
};

// The accessible face of a focus holder; null for any other object.
QAccessibleInterface* FocusHolderAccessible(QObject* object);

}  // namespace tallimo
