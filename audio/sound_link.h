// The hardware model's sound for a front end with its own device (the
// window): takes each frame's samples from the play session to the audio
// device, and while sound plays lets the
// device's queue set the pace (the resampling ratio is trimmed to keep the
// queue between its marks, and the next frame is due once it has room). With
// no device, or muted, it plays nothing and says why in a short note for the
// status bar; the emulation then runs on the frame timer as before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nes/apu.h"

namespace nes {
class Console;
}

// The sound settings of View > Sound (kept in [Sound] by the window).
// The console's five channels (the names are their [Sound] keys).
constexpr int Sound_Channel_Count = 5;
extern const char* const Sound_Channel_Names[Sound_Channel_Count];
// A cartridge's sound chip, one switch per kind (nes::Sound_Chip order),
// applied by the play session to whichever chip is loaded.
extern const char* const Sound_Chip_Names[nes::Sound_Chip_Count];

struct Sound_Options {
    int Volume = 80;  // percent
    bool Mute = false;
    bool Channel_On[Sound_Channel_Count] = {true, true, true, true, true};
    bool Chip_On[nes::Sound_Chip_Count] = {true, true, true, true, true};
    int Latency_Ms = 50;  // queue and device buffer together
    bool operator==(const Sound_Options&) const = default;
};
constexpr int Min_Latency_Ms = 20;
constexpr int Max_Latency_Ms = 200;

namespace audio {
class Audio_Output;
class Audio_Pacer;
}

class Sound_Link {
public:
    explicit Sound_Link(nes::Console& console);
    // What makes the device; tests put a fake or a failing one here. Unset:
    // the SDL output.
    static std::function<std::unique_ptr<audio::Audio_Output>()> Make_Output;
    ~Sound_Link();

    // Volume, mute, the console's channels and latency; a changed latency
    // reopens the device. The chips' switches are the session's
    // (Play_Session::Set_Chip_Sound).
    void Apply(const Sound_Options& options);
    const Sound_Options& Options() const { return Current; }

    // A run begins: opens the device the first time (unless muted) and plays.
    void Resume();
    // A run ends (Pause, the debugger, a modal box): the output stops at once
    // and what was queued is dropped, so nothing repeats or buzzes.
    void Pause();
    // A new cartridge or a reset: nothing old is left to play.
    void Clear();

    // After each frame: the frame's samples (the session's) to the device.
    // True when the device sets the pace.
    bool Frame_Done(const std::vector<int16_t>& samples);
    // While sound plays: how long until the next frame's samples fit under
    // the high mark (0: due now), at least a quarter of the device's buffer.
    // 0 when nothing plays.
    int Ms_Until_Due() const;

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
    size_t Frame_Samples() const;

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
