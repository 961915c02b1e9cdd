// The calculator's ports on the desktop: the sound device, the toolkit's beep, its event loop
// and the system clipboard.
#pragma once

#include <string>

#include "core/state.h"
#include "platform/sample_player.h"

namespace tallimo {

class DesktopPorts : public Ports {
  public:
    Sound PlaySample(const std::string& path) override { return player_.Play(path); }
    Sound PlayFirstOfRun(const std::string& path) override {
        return player_.Play(path, SamplePlayer::kSlowStart);
    }
    Sound PlayWhile(const std::string& path, bool first_of_run,
                    const Meanwhile& meanwhile) override {
        return player_.Play(
            path, first_of_run ? SamplePlayer::kSlowStart : SamplePlayer::kStartSlack, meanwhile);
    }
    void Beep() override;
    void PumpEvents() override;
    void SetClipboard(const std::string& text) override;

  private:
    SamplePlayer player_;
};

}  // namespace tallimo
