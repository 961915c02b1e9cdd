// PLACEHOLDER: to be written by its owner.
#include "eval/cli.h"

namespace tallimo {

std::optional<std::string> EvalTypedLine(std::string_view) { return {}; }
int EvalCommand(const std::vector<std::string>&, std::istream&, std::ostream&) { return 1; }

}  // namespace tallimo
