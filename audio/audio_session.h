// The window's sound, in one object: an Audio_Output, the pacer, and the
// hand-over from the NES model's audio unit after each frame. The window
// makes one when it runs the NES hardware model with sound on, calls
// After_Frame after every emulated frame, and either runs frames while
// Frame_Due (the device as the clock) or on its timer (the trim absorbs the
// difference). When the device can't be opened the session stays
// unavailable with a reason for the status bar, and everything else is a
// no-op: the program runs silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_pacing.h"

namespace nes {
class Apu;
}

namespace audio {

class Audio_Session {
public:
    explicit Audio_Session(std::unique_ptr<Audio_Output> output);

    // Opens the device. False, with `reason`, when there is none.
    bool Start(int rate = 48000, int latency_ms = Audio_Pacer::Default_Latency_Ms, std::string* reason = nullptr);
    void Stop();
    bool Available() const { return output_ && output_->Is_Open(); }
    const std::string& Unavailable_Reason() const { return reason_; }
    int Rate() const { return Available() ? output_->Rate() : 0; }

    // After each emulated frame: the unit's new samples go to the device
    // (at the device's rate, which the unit is switched to), and the unit's
    // ratio is trimmed to keep the queue between the marks.
    void After_Frame(nes::Apu& apu);
    // The device as the clock: room for another frame.
    bool Frame_Due() const;

    // Pause (and the debugger's stops): the device stops and its queue is
    // dropped; on resuming, the queue starts again from silence at the target.
    void Set_Paused(bool paused);
    void Set_Muted(bool muted);

    size_t Queued() const { return Available() ? output_->Queued() : 0; }
    const Audio_Pacer& Pacer() const { return pacer_; }

private:
    std::unique_ptr<Audio_Output> output_;
    Audio_Pacer pacer_;
    std::string reason_;
    std::vector<int16_t> buffer_;
    bool paused_ = false;
};

}  // namespace audio
