// PLACEHOLDER: to be written by its owner.
#include "ui/window.h"
namespace tallimo {
TallimoWindow::TallimoWindow(QWidget* parent) : QWidget(parent) {}
}  // namespace tallimo
