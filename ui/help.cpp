// The key reference and About, both windows of their own that stay open beside the calculator.
#include "ui/help.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "ui/key_table.h"

namespace tallimo {

QString KeyTable() { return QString::fromUtf8(kKeyTableMarkdown); }

// The whole text is rebuilt from the embedded table on each call and nothing is cached, so a new
// rate or a changed table needs no other update here.
QString KeyLines(const QString& rate_percent) {
    QStringList lines = {"Keys of the calculator", ""};
    // Each row of the table after its head and rule: "| input | what it does |".
    const QStringList rows = KeyTable().split('\n', Qt::SkipEmptyParts);
    // Empty lines are already dropped by the split, so indexes 0 and 1 are the head and the rule;
    // a table with no further rows adds nothing.
    for (qsizetype i = 2; i < rows.size(); ++i) {
        QStringList cells = rows[i].split('|');
        // The outer bars give an empty piece at each end: "| `F1` | this table |" splits into
        // four, with the input at 1 and its meaning at 2, and becomes "F1: this table". A bar
        // inside a cell would shift these positions.
        if (cells.size() < 4) continue;
        // Code marks are for the eye; a reader says the characters themselves.
        for (QString& cell : cells) cell = cell.trimmed().remove('`');
        lines << cells[1] + ": " + cells[2];
    }
    lines << ""
          << "With the Orca screen reader, Insert and the number pad are Orca's own keys in its "
             "desktop layout. To give the next key to the calculator, press Orca's bypass key "
             "first: Orca+Backspace."
          << ""
          << "The tax rate in use: " + rate_percent + " %. Ctrl+T sets it.";
    return lines.join('\n');
}

QString AboutText(const QString& data_path, const QString& wav_dir, const QString& rate_percent) {
    // One arg() call with all four values fills the places in a single pass, so a path that itself
    // contains "%3" is shown as it is. The last percent sign has no digit after it and stays
    // literal.
    return QString(
               "Tallimo %1\n"
               "A paper-tape calculator for everyday money sums.\n\n"
               "Licence: MIT. This is free software; there is NO WARRANTY, to the extent "
               "permitted by law.\n\n"
               "Data file: %2\n"
               "Voice folder: %3\n"
               "Tax rate: %4 %")
        .arg(TALLIMO_VERSION, data_path, wav_dir, rate_percent);
}

KeyReference::KeyReference(const QString& data_path, const QString& wav_dir,
                           const QString& rate_percent, QWidget* parent)
    : QDialog(parent), data_path_(data_path), wav_dir_(wav_dir), rate_(rate_percent) {
    setObjectName("KeyReference");
    setWindowTitle("Tallimo keys");
    auto* layout = new QVBoxLayout(this);
    // A read-only text with a caret, which a screen reader reads line by line and says all of;
    // it has the focus when the window opens.
    lines_ = new QPlainTextEdit(this);
    lines_->setObjectName("KeyTable");
    lines_->setAccessibleName("Keys of the calculator");
    lines_->setReadOnly(true);
    // This has to follow setReadOnly(true), which resets the interaction flags to mouse selection
    // alone; the keyboard flag is what gives the read-only text its caret.
    lines_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    lines_->setFocusPolicy(Qt::StrongFocus);
    lines_->setPlainText(KeyLines(rate_));
    layout->addWidget(lines_);
    setFocusProxy(lines_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role emits neither accepted nor rejected, so a click opens About and leaves the
    // reference open.
    QPushButton* about = buttons->addButton("About Tallimo", QDialogButtonBox::ActionRole);
    about->setObjectName("About");
    connect(about, &QPushButton::clicked, this, &KeyReference::ShowAbout);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 560);
}

void KeyReference::SetRate(const QString& rate_percent) {
    // Setting the text again puts the caret back at the start, so an unchanged rate must not cost
    // the reader their place.
    if (rate_percent == rate_) return;
    rate_ = rate_percent;
    lines_->setPlainText(KeyLines(rate_));
    // The label is null until About is first opened; ShowAbout then builds it from the current
    // rate_.
    if (about_text_) about_text_->setText(AboutText(data_path_, wav_dir_, rate_));
}

void KeyReference::closeEvent(QCloseEvent* event) {
    // About is a top-level window of its own, built without delete-on-close, so closing only hides
    // it and the pointer stays valid for the next ShowAbout.
    if (about_) about_->close();
    QDialog::closeEvent(event);
}

void KeyReference::ShowAbout() {
    // Built on first use and owned by the reference; later calls reuse the same window and its
    // label.
    if (!about_) {
        about_ = new QDialog(this);
        about_->setObjectName("AboutTallimo");
        about_->setWindowTitle("About Tallimo");
        auto* layout = new QVBoxLayout(about_);
        about_text_ = new QLabel(AboutText(data_path_, wav_dir_, rate_), about_);
        about_text_->setObjectName("AboutText");
        about_text_->setWordWrap(true);
        about_text_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                             Qt::TextSelectableByKeyboard);
        layout->addWidget(about_text_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, about_);
        connect(buttons, &QDialogButtonBox::rejected, about_, &QDialog::reject);
        layout->addWidget(buttons);
    }
    // When About is already open, show() changes nothing, and the next two calls bring it to the
    // front and ask for the focus.
    about_->show();
    about_->raise();
    about_->activateWindow();
}

}  // namespace tallimo
