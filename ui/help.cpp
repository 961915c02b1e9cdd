// The key reference and About, both windows of their own that stay open beside the calculator.
#include "ui/help.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ui/key_table.h"

namespace tallimo {

// Shows the key table in a dialog that can open a second one, About. The two paths given to
// KeyReference are only stored at first; ShowAbout puts them into AboutText when About is first
// opened. Closing the reference closes About too.
QString KeyTable() { return QString::fromUtf8(kKeyTableMarkdown); }

QString AboutText(const QString& data_path, const QString& wav_dir) {
    // One arg() call fills all three markers in a single pass, so a data path such as "/tmp/%3"
    // stays as it is; chained calls would put the voice folder into it.
    return QString(
               "Tallimo %1\n"
               "A paper-tape calculator for everyday money sums.\n\n"
               "Licence: MIT. This is free software; there is NO WARRANTY, to the extent "
               "permitted by law.\n\n"
               "Data file: %2\n"
               "Voice folder: %3")
        .arg(TALLIMO_VERSION, data_path, wav_dir);
}

KeyReference::KeyReference(const QString& data_path, const QString& wav_dir, QWidget* parent)
    : QDialog(parent), data_path_(data_path), wav_dir_(wav_dir) {
    setObjectName("KeyReference");
    setWindowTitle("Tallimo keys");
    auto* layout = new QVBoxLayout(this);
    auto* table = new QTextBrowser(this);
    table->setObjectName("KeyTable");
    table->setAccessibleName("Keys of the calculator");
    table->setMarkdown(KeyTable());
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // An ActionRole button triggers neither accepted nor rejected, so it needs its own connection,
    // while Close arrives as rejected.
    QPushButton* about = buttons->addButton("About Tallimo", QDialogButtonBox::ActionRole);
    about->setObjectName("About");
    connect(about, &QPushButton::clicked, this, &KeyReference::ShowAbout);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 560);
}

void KeyReference::closeEvent(QCloseEvent* event) {
    // Null until About has been opened once.
    if (about_) about_->close();
    QDialog::closeEvent(event);
}

void KeyReference::ShowAbout() {
    // Built once and reused: closing only hides it, as delete-on-close is not set, and this dialog
    // deletes it as its parent.
    if (!about_) {
        about_ = new QDialog(this);
        about_->setObjectName("AboutTallimo");
        about_->setWindowTitle("About Tallimo");
        auto* layout = new QVBoxLayout(about_);
        auto* text = new QLabel(AboutText(data_path_, wav_dir_), about_);
        text->setObjectName("AboutText");
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, about_);
        connect(buttons, &QDialogButtonBox::rejected, about_, &QDialog::reject);
        layout->addWidget(buttons);
    }
    about_->show();
    // When About is already open behind another window, show() changes nothing; these two calls
    // ask for it to come forward.
    about_->raise();
    about_->activateWindow();
}

}  // namespace tallimo
