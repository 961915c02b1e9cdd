// PLACEHOLDER: to be written by its owner.
#include "store/datafile.h"

namespace tallimo {

void LoadTape(Calc&, const std::string&) {}
bool SaveTape(const Calc&) { return false; }
void RowDownSave(Calc&) {}

}  // namespace tallimo
