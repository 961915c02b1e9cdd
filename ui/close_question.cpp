// The question on closing, as a message box whose buttons say what they do.
#include "ui/close_question.h"

#include <QMessageBox>
#include <QPushButton>

namespace tallimo {

// Runs a modal warning box and turns the button clicked into the answer, with any other way out
// counting as Cancel.
CloseAnswer AskBeforeClosing(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, "Tallimo", "Save the tape before closing?",
                    QMessageBox::NoButton, parent);
    box.setObjectName("CloseQuestion");
    box.setInformativeText("Rows entered since the tape was last saved are lost otherwise.");
    QPushButton* save = box.addButton("Save", QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton("Close without saving", QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    save->setObjectName("Save");
    discard->setObjectName("CloseWithoutSaving");
    cancel->setObjectName("Cancel");
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // The buttons are custom ones, so the answer comes from comparing pointers, not from exec()'s
    // result; the box owns them and must still exist here.
    if (box.clickedButton() == save) return CloseAnswer::Save;
    if (box.clickedButton() == discard) return CloseAnswer::CloseWithoutSaving;
    // Cancel and Escape both end here, and the caller then keeps the window open.
    return CloseAnswer::Cancel;
}

}  // namespace tallimo
