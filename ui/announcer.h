// How the window presents itself and what each input did to a screen reader: the window as a
// frame, and an announcer, a notification that a reader speaks whenever it is shown.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tallimo {

// Lets the window and the announcer present themselves with their roles; returns parent, so
// that the window's constructor installs them before its own accessible object exists.
QWidget* WithAccessibleRoles(QWidget* parent);

// An out-of-sight notification. Qt 6.4 sends a name or description change with the object in
// place of the new text, which Orca 43 cannot speak; a notification that appears is spoken
// whatever holds the focus. Its words are the text of a label inside it, where a screen
// reader takes a notification's text for speech, its braille line and its history.
class Announcer : public QWidget {
    Q_OBJECT
  public:
    explicit Announcer(QWidget* parent);
    // Shows the words anew, also when they are the words of last time.
    void Say(const QString& words);
    // The words last said.
    QString Words() const;

  private:
    QLabel* text_ = nullptr;
};

}  // namespace tallimo
