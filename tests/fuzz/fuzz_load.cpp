// Fuzz target for the data file's format: any bytes, read as the data file, must start a
// calculator whose record and window keep every invariant, and whose tape writes out as a file
// that reads back as the same tape, whole. All in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "persist/persist.h"
#include "store/format.h"
#include "tests/support/fake_ports.h"
#include "tests/support/invariants.h"

namespace {

using namespace tallimo;

void Fail(const std::string& what) {
    std::fprintf(stderr, "data file check failed: %s\n", what.c_str());
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const LoadedTape loaded = ParseTape(bytes);

    FakePorts io;
    Calc c(io);
    StartTape(c, loaded);
    // A whole file's total is taken as written; after damage it is the trusted rows' sum.
    const std::string broken = RecordViolations(c, !loaded.Whole);
    if (!broken.empty()) Fail(broken);
    if (c.LastRow >= 0) {
        const std::string drawn = WindowViolations(c);
        if (!drawn.empty()) Fail(drawn);
    } else {
        // Only slot 0 is drawn; the rest of the window keeps its captions from the start.
        Check(c.EqaWin[0] == " ==" && c.AnsWin[0] == BlankAns(), "empty tape's slot 0");
        Check(c.EqaWin[1].empty() && c.TotalWin.empty(), "empty tape drew more than slot 0");
    }
    Check(c.CurRow == 0 && c.TopRow == 0, "loading starts on row 0");
    Check(io.Samples.empty() && io.Beeps == 0, "loading made a sound");

    // What would be saved reads back as the same tape, whole, and writes the same bytes again.
    const auto saved = TapeBytes(c);
    Check(saved.has_value(), "a loaded tape refuses to be written");
    LoadedTape back = ParseTape(*saved);
    Check(back.Whole, "a written tape does not read whole");
    back.Whole = loaded.Whole;
    Check(back == loaded, "a written tape reads back differently");

    FakePorts io2;
    Calc again(io2);
    StartTape(again, back);
    Check(TapeBytes(again) == saved, "a second write differs from the first");
    return 0;
}
