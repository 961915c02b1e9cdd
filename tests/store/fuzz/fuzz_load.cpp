// Fuzz target for the loader: any bytes as the data file must start a calculator whose state
// keeps every invariant of the record, and whose tape saves and reads back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/amount.h"
#include "store/datafile.h"
#include "tests/fakes/fake_ports.h"

namespace {

namespace fs = std::filesystem;
using namespace tallimo;

#define CHECK(cond)                                                                    \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "invariant broken: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

// One program folder for the whole run, on a memory file system when there is one, so that
// the save's syncs cost nothing.
const std::string& ProgramDir() {
    static const std::string dir = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "tallimo-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        return tmpl;
    }();
    return dir;
}

void WriteData(const uint8_t* data, size_t size) {
    std::ofstream out(ProgramDir() + "/tallimo10.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CHECK(out.good());
}

bool IsNumberText(const std::string& text) {
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digit = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool IsEquation(const std::string& text) {
    if (text.empty() || text.size() > static_cast<size_t>(kLineCells)) return false;
    for (char ch : text) {
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == ' ' || ch == '(' || ch == ')' ||
              ch == '+' || ch == '-' || ch == '*' || ch == '/')) {
            return false;
        }
    }
    return true;
}

void CheckRecord(const Calc& c) {
    CHECK(0 <= c.CurPos && c.CurPos <= c.EqaLen && c.EqaLen <= kLineCells);
    CHECK(c.CurPos <= kLineCells - 1);
    if (c.EqaLen > 0) {
        CHECK(c.CurEqa == std::string(c.EqaChr.data(), static_cast<size_t>(c.EqaLen)));
    } else {
        CHECK(c.CurEqa.empty() || c.CurEqa == "0");
    }
    CHECK(c.CurRow == 0 && c.TopRow == 0);  // loading starts on row 0
    CHECK(-1 <= c.LastRow && c.LastRow < kTapeRows);
    for (int i = 0; i <= c.LastRow; ++i) {
        CHECK(IsEquation(c.RowEqa[i]));
        CHECK(InRange(c.RowAns[i]));
    }
    CHECK(InRange(c.TotalAmt));
    if (c.LastRow < 0) CHECK(c.TotalAmt == Amount{});
    CHECK(IsNumberText(c.TaxRate));
    CHECK(c.EqaWin[0].substr(0, 1) == " ");
    CHECK(c.TotalWin.empty() == (c.LastRow < 0));
}

Amount SumOfAnswers(const Calc& c) {
    Amount sum;
    for (int i = 0; i <= c.LastRow; ++i) sum = sum + c.RowAns[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = ProgramDir();
    WriteData(data, size);
    FakePorts io;
    Calc c(io);
    LoadTape(c, dir);
    CheckRecord(c);
    CHECK(io.Samples.empty() && io.Beeps == 0);

    // The first save keeps the file aside exactly when it did not read whole; then the total
    // was made from the trusted rows.
    CHECK(SaveTape(c));
    const fs::path kept = fs::path(dir) / "tallimo10.unreadable.txt";
    if (fs::exists(kept)) {
        CHECK(c.TotalAmt == SumOfAnswers(c));
        fs::remove(kept);
    }

    // What was saved reads back as the same tape, whole.
    FakePorts io2;
    Calc back(io2);
    LoadTape(back, dir);
    CheckRecord(back);
    CHECK(back.LastRow == c.LastRow);
    for (int i = 0; i <= c.LastRow; ++i) {
        CHECK(back.RowEqa[i] == c.RowEqa[i]);
        CHECK(back.RowAns[i] == c.RowAns[i]);
    }
    CHECK(back.TotalAmt == c.TotalAmt);
    CHECK(SaveTape(back));
    CHECK(!fs::exists(kept));
    return 0;
}
