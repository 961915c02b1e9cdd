// The desktop entry's name, given to Qt.
#include "ui/desktop_entry.h"

#include <QGuiApplication>

namespace tallimo {

void AnnounceDesktopEntry() { QGuiApplication::setDesktopFileName(kDesktopFileName); }

}  // namespace tallimo
