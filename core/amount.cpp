// PLACEHOLDER: to be written by its owner.
#include "core/amount.h"

namespace tallimo {

bool InRange(Amount) { return false; }
double ToDouble(Amount) { return 0; }
Amount FromDouble(double) { return {}; }
bool IsWhole(Amount) { return false; }
std::string FormatAmount(Amount) { return {}; }
std::string AmountText(Amount) { return {}; }
std::string BlankAns() { return {}; }
std::optional<double> OperandValue(std::string_view) { return {}; }

}  // namespace tallimo
