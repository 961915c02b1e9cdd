// How the window presents itself and what each input did to a screen reader: the window as a
// frame, and an announcer, a notification that a reader speaks whenever it is shown.
#pragma once

#include <QString>
#include <QWidget>

namespace tallimo {

// Lets the window and the announcer present themselves with their roles; returns parent, so
// that the window's constructor installs them before its own accessible object exists.
QWidget* WithAccessibleRoles(QWidget* parent);

// An out-of-sight notification. Qt 6.4 sends a name or description change with the object in
// place of the new text, which Orca 43 cannot speak; a notification that appears is spoken
// whatever holds the focus.
class Announcer : public QWidget {
    Q_OBJECT
  public:
    explicit Announcer(QWidget* parent);
    // Shows the words anew, also when they are the words of last time.
    void Say(const QString& words);
};

}  // namespace tallimo
