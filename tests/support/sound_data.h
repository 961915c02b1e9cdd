// Sound files as the tests compare them: a WAV file decoded to interleaved 16-bit frames, as
// the sample player decodes it. Tests that include this link libsndfile.
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace tallimo {

// Nothing for a file that cannot be read as sound.
inline std::vector<short> DecodeSound(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return {};
    std::vector<short> data(static_cast<size_t>(info.frames) * info.channels);
    data.resize(static_cast<size_t>(sf_readf_short(f, data.data(), info.frames)) * info.channels);
    sf_close(f);
    return data;
}

}  // namespace tallimo
