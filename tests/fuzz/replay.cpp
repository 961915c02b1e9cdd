// Runs every file of a corpus folder through the fuzz target's checks once, so that the test
// suite replays the committed corpus without libFuzzer. A broken check aborts the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/format.h"
#include "store/replace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
        inputs.push_back(entry.path());
    }
    if (ec || inputs.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[1]);
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& path : inputs) {
        const auto file = tallimo::ReadPlainFile(path.string(), tallimo::kMaxTapeBytes + 1,
                                                 tallimo::RealSysCalls());
        if (file.Status != tallimo::FileStatus::Read) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::fprintf(stderr, "%s\n", path.filename().c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(file.Bytes.data()),
                               file.Bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
