// PLACEHOLDER: to be written by its owner.
#include "voice/player.h"

namespace tallimo {

struct SamplePlayer::Impl {};
SamplePlayer::SamplePlayer() : impl_(std::make_unique<Impl>()) {}
SamplePlayer::~SamplePlayer() = default;
void SamplePlayer::Play(const std::string&) {}

}  // namespace tallimo
