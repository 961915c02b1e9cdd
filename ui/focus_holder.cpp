// The focus holder's accessible face: the line editor's text, caret and row, read live from
// the calculator's record.
#include "ui/focus_holder.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLabel>

namespace tallimo {

namespace {

class LineEditorFace : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit LineEditorFace(FocusHolder* holder)
        : QAccessibleWidget(holder, QAccessible::EditableText), holder_(holder) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return holder_->EntryName();
            case QAccessible::Value:
                return holder_->Line();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = false;
        return s;
    }

    // The text interface: the line, its cursor, no selection.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return holder_->Calculator().CurPos; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        return holder_->Line().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(holder_->Line().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The line is one run without attributes: a reader joins runs to know how far to read.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

  private:
    FocusHolder* holder_;
};

// Where a character of the line is drawn: in the current row's equation label, one cell of the
// fixed-pitch face after the blank the caption begins with.
QRect LineEditorFace::characterRect(int offset) const {
    const Calc& c = holder_->Calculator();
    QWidget* window = holder_->window();
    const auto* label = window->findChild<QLabel*>(QString("EqaWin%1").arg(c.CurRow - c.TopRow));
    if (!label) return {};
    const QFontMetrics metrics(label->font());
    const int cell = metrics.horizontalAdvance(QLatin1Char(' '));
    const QRect inside = label->contentsRect();
    const QPoint at = label->mapToGlobal(inside.topLeft() + QPoint(cell * (offset + 1), 0));
    return {at, QSize(cell, metrics.height())};
}

}  // namespace

FocusHolder::FocusHolder(const Calc& calc, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), calc_(calc) {}

QString FocusHolder::EntryName() const {
    return QString("Keyboard entry, row %1").arg(calc_.CurRow + 1);
}

QString FocusHolder::Line() const { return QString::fromLatin1(calc_.EqaChr.data(), calc_.EqaLen); }

void FocusHolder::Follow() {
    const QString line = Line();
    if (row_ != calc_.CurRow) {
        row_ = calc_.CurRow;
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    if (line != line_) {
        // Only the stretch that changed, as an editor reports it: a reader speaks what was
        // removed or inserted, the one character Backspace took, not the whole line.
        qsizetype head = 0;
        while (head < line.size() && head < line_.size() && line[head] == line_[head]) ++head;
        qsizetype tail = 0;
        while (tail < line.size() - head && tail < line_.size() - head &&
               line[line.size() - 1 - tail] == line_[line_.size() - 1 - tail])
            ++tail;
        const QString removed = line_.mid(head, line_.size() - head - tail);
        const QString inserted = line.mid(head, line.size() - head - tail);
        const int at = static_cast<int>(head);
        if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(this, at, removed);
            QAccessible::updateAccessibility(&event);
        } else if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(this, at, inserted);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, at, removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
        line_ = line;
    }
    if (cursor_ != calc_.CurPos) {
        cursor_ = calc_.CurPos;
        QAccessibleTextCursorEvent moved(this, cursor_);
        QAccessible::updateAccessibility(&moved);
    }
}

QAccessibleInterface* FocusHolderAccessible(QObject* object) {
    auto* holder = qobject_cast<FocusHolder*>(object);
    return holder ? new LineEditorFace(holder) : nullptr;
}

}  // namespace tallimo
