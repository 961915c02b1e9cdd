// PLACEHOLDER: to be written by its owner.
#include "editor/editor.h"

namespace tallimo {

void PutChar(Calc&, char) {}
void ShowEqa(Calc&) {}
void PutKey(Calc&, int) {}
void PutOp(Calc&, int) {}
void CursorRight(Calc&) {}
void CursorLeft(Calc&) {}
void BackSpace(Calc&) {}
void ClearLine(Calc&) {}
void DeleteChar(Calc&) {}
void InsertBlank(Calc&) {}

}  // namespace tallimo
