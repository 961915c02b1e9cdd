// The hand-made edited line of the tests.
#include "tests/support/line.h"

#include <cassert>

#include "editor/editor.h"

namespace tallimo {

void PutLine(Calc& c, std::string_view text, int cur_pos) {
    const int len = static_cast<int>(text.size());
    assert(len <= kLineCells);
    if (cur_pos == kLineEnd) cur_pos = len < kLineCells ? len : kLastCell;
    assert(0 <= cur_pos && cur_pos <= len && cur_pos < kLineCells);
    LoadLine(c, text);
    if (len == 0) c.CurEqa.assign(1, '0');  // the line as the user empties it
    c.CurPos = static_cast<std::int16_t>(cur_pos);
    ShowEqa(c);
}

}  // namespace tallimo
