// The key reference that F1 opens, and the About box reached from it.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace tallimo {

// The README's table of inputs, as the build took it from there (Markdown).
QString KeyTable();

// The key reference as lines to read one by one, with a screen reader's arrows or say-all:
// each input and what it does ("F1: this table of keys, and About"), then how to pass the
// keys a screen reader takes for itself through to the calculator, and the tax rate in use.
QString KeyLines(const QString& rate_percent);

// What the calculator is and where it keeps its tape: version, licence, the data file in use,
// the voice folder and the tax rate in use, in percent.
QString AboutText(const QString& data_path, const QString& wav_dir, const QString& rate_percent);

// The table of keys in a window of its own beside the calculator, with a button to About.
class KeyReference : public QDialog {
    Q_OBJECT
  public:
    // rate_percent: the tax rate in use, in percent, as SetRate takes it.
    KeyReference(const QString& data_path, const QString& wav_dir, const QString& rate_percent,
                 QWidget* parent);
    // Opens the About box (also the button's click).
    void ShowAbout();
    // The tax rate in use, in percent, as the reference and About show it.
    void SetRate(const QString& rate_percent);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QString data_path_;
    QString wav_dir_;
    QString rate_;
    QPlainTextEdit* lines_ = nullptr;
    QLabel* about_text_ = nullptr;
    QDialog* about_ = nullptr;
};

}  // namespace tallimo
