// The hardware model's sound in the window: takes each frame's samples from
// the console's APU to the audio device, and while sound plays lets the
// device's queue set the pace (the resampling ratio is trimmed to keep the
// queue between its marks, and the run waits while the queue is full). With
// no device, or muted, it plays nothing and says why in a short note for the
// status bar; the emulation then runs on the frame timer as before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/nes_settings.h"

namespace nes {
class Console;
}
namespace audio {
class Audio_Output;
class Audio_Pacer;
}

class Sound_Link {
public:
    explicit Sound_Link(nes::Console& console);
    // What makes the device; tests put a fake or a failing one here. Unset:
    // the SDL output (or none in a build without the audio library).
    static std::function<std::unique_ptr<audio::Audio_Output>()> Make_Output;
    ~Sound_Link();

    // Volume, mute, channels and latency; a changed latency reopens the device.
    void Apply(const Sound_Options& options);
    const Sound_Options& Options() const { return Current; }

    // A run begins: opens the device the first time (unless muted) and plays.
    void Resume();
    // A run ends (Pause, the debugger, a modal box): the output stops at once
    // and what was queued is dropped, so nothing repeats or buzzes.
    void Pause();
    // A new cartridge or a reset: nothing old is left to play.
    void Clear();

    // After each frame: the frame's samples to the device. True when the
    // device set the pace (the caller then skips its own frame timer).
    bool Frame_Done();
    // Where the next Frame_Done takes the frame's samples from when set: a
    // run-ahead frame has taken them out of the APU already. Emptied each frame.
    std::vector<int16_t>* Sample_Source = nullptr;

    bool Playing() const;
    // "" while sound plays or before the first run; otherwise why not
    // ("Sound muted", "Silent (no sound device: ...)").
    std::string Note() const;
    std::function<void(const std::string&)> On_Note;
    // Why the device could not be opened, in full; "" when it could.
    std::string Reason() const;

    // Samples the device holds, and the marks the pace keeps it between:
    // below the low mark the ratio is raised, above the high mark the run waits.
    size_t Queued_Samples() const;
    size_t Low_Mark() const;
    size_t High_Mark() const;

private:
    bool Open_Device();
    void Update_Synthesis();
    void Notify();

    nes::Console& Console;
    Sound_Options Current;
    std::unique_ptr<audio::Audio_Output> Device;
    std::unique_ptr<audio::Audio_Pacer> Pacer;
    bool Tried_Open = false;
    bool Running = false;
    std::string Unavailable;  // why the device could not be opened
    std::string Last_Note;
    std::vector<int16_t> Buffer;
};
