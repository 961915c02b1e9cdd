// The key reference that F1 opens, and the About box reached from it.
#pragma once

#include <QDialog>
#include <QString>

namespace tallimo {

// The README's table of inputs, as the build took it from there (Markdown).
QString KeyTable();

// What the calculator is and where it keeps its tape: version, licence, the data file in use
// and the voice folder.
QString AboutText(const QString& data_path, const QString& wav_dir);

// The table of keys in a window of its own beside the calculator, with a button to About.
class KeyReference : public QDialog {
    Q_OBJECT
  public:
    KeyReference(const QString& data_path, const QString& wav_dir, QWidget* parent);
    // Opens the About box (also the button's click).
    void ShowAbout();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QString data_path_;
    QString wav_dir_;
    QDialog* about_ = nullptr;
};

}  // namespace tallimo
