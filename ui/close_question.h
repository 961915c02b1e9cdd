// The question asked before a tape with unsaved rows goes away with its window.
#pragma once

class QWidget;

namespace tallimo {

enum class CloseAnswer { Save, CloseWithoutSaving, Cancel };

// "Save the tape before closing?" with Save (the default: Enter), Close without saving, and
// Cancel (Escape, or the dialog closed).
CloseAnswer AskBeforeClosing(QWidget* parent);

}  // namespace tallimo
