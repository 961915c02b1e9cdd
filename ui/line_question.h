// The one-line questions the calculator asks: a row's note (Ctrl+N) and the tax rate (Ctrl+T).
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tallimo {

// What a one-line question shows: its title, the line's label, the text it starts with and
// the most characters the line takes.
struct LineQuestion {
    QString Title;
    QString Label;
    QString Text;
    int MaxLength = 60;
};

// Asks in a small dialog over parent: Enter keeps the line, Escape leaves it. No value when
// left. Tests put their own answer in its place.
using AskLine = std::function<std::optional<QString>(QWidget* parent, const LineQuestion& q)>;
std::optional<QString> DesktopLineQuestion(QWidget* parent, const LineQuestion& q);

}  // namespace tallimo
