// Printing the tape in memory from the window, through the desktop's print dialog.
#pragma once

#include <functional>

#include "core/state.h"
#include "listing/listing.h"

class QPrinter;
class QWidget;

namespace tallimo {

// Asks the user where and how to print; true to print. The desktop's print dialog unless a
// test puts its own answer in its place.
using PrintQuestion = std::function<bool(QWidget* parent, QPrinter& printer)>;

// The desktop's print dialog, modal over parent.
bool DesktopPrintDialog(QWidget* parent, QPrinter& printer);

enum class Printed { Done, Cancelled, Failed };

// Ctrl+P: the stored rows of the tape (not a line still being typed) in the layout of --pdf,
// on paper unless the dialog changes it, printed today. Failed when the printer (or the file
// printed to) refused the pages.
Printed PrintTape(QWidget* parent, const State& s, Paper paper, const PrintQuestion& ask);

}  // namespace tallimo
