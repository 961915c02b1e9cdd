// The desktop services behind the calculator's ports.
#include "platform/desktop_ports.h"

#include <QApplication>
#include <QClipboard>

namespace tallimo {

void DesktopPorts::Beep() { QApplication::beep(); }

void DesktopPorts::PumpEvents() { QCoreApplication::processEvents(); }

void DesktopPorts::SetClipboard(const std::string& text) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(QString::fromStdString(text));
}

}  // namespace tallimo
