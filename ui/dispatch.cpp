// PLACEHOLDER: to be written by its owner.
#include "ui/dispatch.h"

namespace tallimo {

void StartUp(Calc&, const std::string&) {}
void KeyDown(Calc&, int) {}
void KeyPress(Calc&, int) {}
void Click(Calc&, Button, int) {}
void MouseUp(Calc&, Label, int) {}

}  // namespace tallimo
