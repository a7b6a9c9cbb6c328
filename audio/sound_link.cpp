// Sound for the hardware model in the window (see sound_link.h).
//
// Pacing by the device (audio/audio_pacing.h): the queue's marks come from
// the latency chosen in View > Sound. The next frame is due once its samples
// fit under the high mark (the window's tick asks Ms_Until_Due), and the pacer trims the resampling ratio (at most
// +-0.5 %) so the emulated and the device's clocks never drift apart and the
// queue neither runs dry nor grows.
#include "audio/sound_link.h"

#include <algorithm>

#include "nes/console.h"
#include "nes/timing.h"

static_assert(int(nes::Apu_Channel::Expansion) == Sound_Channel_Count, "one switch per console channel, in the APU's order");

#include "audio/audio_output.h"
#include "audio/audio_pacing.h"

const char* const Sound_Channel_Names[Sound_Channel_Count] = {"Pulse1", "Pulse2", "Triangle", "Noise", "DMC"};
const char* const Sound_Chip_Names[nes::Sound_Chip_Count] = {"VRC6", "VRC7", "Namco163", "Sunsoft5B", "MMC5"};

std::function<std::unique_ptr<audio::Audio_Output>()> Sound_Link::Make_Output;

namespace {

constexpr int Output_Rate = 48000;

}  // namespace

Sound_Link::Sound_Link(nes::Console& console) : Console(console), Pacer(std::make_unique<audio::Audio_Pacer>()) {
    Update_Synthesis();
}

Sound_Link::~Sound_Link() = default;

void Sound_Link::Apply(const Sound_Options& options) {
    const bool reopen = options.Latency_Ms != Current.Latency_Ms;
    Current = options;
    nes::Apu& apu = Console.Audio_Unit();
    apu.Set_Volume(float(options.Volume) / 100.0f);
    for (int i = 0; i < Sound_Channel_Count; ++i) apu.Set_Channel_Enabled(nes::Apu_Channel(i), options.Channel_On[i]);
    if (Device && Device->Is_Open()) {
        if (reopen) {
            Device->Close();
            Tried_Open = false;
            if (Running && !Current.Mute) Open_Device();
        } else {
            Device->Set_Paused(!Running || Current.Mute);
        }
    } else if (Running && !Current.Mute && !Tried_Open) {
        Open_Device();
    }
    Update_Synthesis();
    Notify();
}

bool Sound_Link::Open_Device() {
    Tried_Open = true;
    if (!Device) Device = Make_Output ? Make_Output() : audio::Make_Sdl_Output();
    std::string reason;
    if (!Device || !Device->Open(Output_Rate, Current.Latency_Ms, reason)) {
        Unavailable = reason.empty() ? std::string("no audio device") : reason;
        return false;
    }
    Unavailable.clear();
    Console.Audio_Unit().Set_Output_Rate(Device->Rate());
    Console.Audio_Unit().Clear_Samples();
    Pacer->Configure(Device->Rate(), Current.Latency_Ms, Device->Device_Buffer());
    return true;
}

void Sound_Link::Resume() {
    if (Running) return;
    Running = true;
    if (!Current.Mute && !Tried_Open) Open_Device();
    if (Playing()) {
        Device->Set_Paused(false);
        Pacer->Reset();
    }
    Update_Synthesis();
    Notify();
}

void Sound_Link::Pause() {
    if (!Running) return;
    Running = false;
    if (Device && Device->Is_Open()) Device->Set_Paused(true);  // stops and drops the queue
    Console.Audio_Unit().Clear_Samples();
    Update_Synthesis();
}

void Sound_Link::Clear() {
    Console.Audio_Unit().Clear_Samples();
    if (Device && Device->Is_Open()) Device->Clear();
}

bool Sound_Link::Playing() const {
    return Running && !Current.Mute && Device && Device->Is_Open();
}

size_t Sound_Link::Queued_Samples() const {
    if (Device && Device->Is_Open()) return Device->Queued();
    return 0;
}

size_t Sound_Link::High_Mark() const {
    return Pacer->Queue_Marks().High;
}

size_t Sound_Link::Low_Mark() const {
    return Pacer->Queue_Marks().Low;
}

size_t Sound_Link::Frame_Samples() const {
    return size_t(double(Device ? Device->Rate() : Output_Rate) / nes::Frames_Per_Second_Of(Console.Region()));
}

bool Sound_Link::Frame_Done(const std::vector<int16_t>& samples) {
    nes::Apu& apu = Console.Audio_Unit();
    if (!Playing()) return false;
    const size_t before = Device->Queued();
    // Starting, or run dry: silence up to the target, so playback doesn't stutter.
    if (const size_t silence = Pacer->Silence_Needed(before)) {
        Buffer.assign(silence, 0);
        Device->Queue(Buffer.data(), Buffer.size());
    }
    Device->Queue(samples.data(), samples.size());
    apu.Set_Rate_Adjustment(Pacer->Update(before, samples.size()));
    return true;
}

int Sound_Link::Ms_Until_Due() const {
    if (!Playing()) return 0;
    const size_t queued = Device->Queued();
    if (Pacer->Frame_Due(queued, Frame_Samples())) return 0;
    // The queue plays down at the device's rate until the next frame fits.
    // But the device takes it a buffer at a time: once the estimate has gone
    // by, the step that makes room may still be up to a buffer away, and
    // looking every millisecond till then woke the window several times a
    // frame. A quarter of a buffer between looks keeps the frame at most that
    // late (a few milliseconds, well above the low mark).
    const size_t over = queued + Frame_Samples() - Pacer->Queue_Marks().High;
    const size_t wait = std::max(over, Device->Device_Buffer() / 4);
    const size_t rate = size_t(std::max(Device->Rate(), 1));
    return std::max(1, int((wait * 1000 + rate - 1) / rate));
}

std::string Sound_Link::Note() const {
    if (Current.Mute) return "Sound muted";
    // The device's own words are long: the note keeps their first part.
    if (!Unavailable.empty()) return "Silent (" + Unavailable.substr(0, Unavailable.find(':')) + ")";
    return {};
}

std::string Sound_Link::Reason() const { return Unavailable; }

void Sound_Link::Update_Synthesis() { Console.Audio_Unit().Set_Synthesis(Playing()); }

void Sound_Link::Notify() {
    const std::string note = Note();
    if (note == Last_Note) return;
    Last_Note = note;
    if (On_Note) On_Note(note);
}
