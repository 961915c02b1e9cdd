// A dialog of one labelled line with OK and Cancel.
#include "ui/line_question.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tallimo {

// Runs a nested event loop until answered; the dialog on the stack owns its widgets, so the text
// is copied out before they go.
std::optional<QString> DesktopLineQuestion(QWidget* parent, const LineQuestion& q) {
    QDialog dialog(parent);
    dialog.setObjectName("LineQuestion");
    dialog.setWindowTitle(q.Title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(q.Label, &dialog);
    auto* line = new QLineEdit(q.Text, &dialog);
    line->setObjectName("Line");
    // Cuts a longer starting text to the limit, which drops any selection, so selecting comes
    // after.
    line->setMaxLength(q.MaxLength);
    line->selectAll();
    // Makes the label's ampersand a shortcut: "Tax &rate" gives Alt+R.
    label->setBuddy(line);
    layout->addWidget(label);
    layout->addWidget(line);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    line->setFocus();
    // An empty line accepted with OK is still a value, distinct from cancelling.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return line->text();
}

}  // namespace tallimo
