// Sound for the hardware model in the window (see sound_link.h).
//
// Pacing by the device (audio/audio_pacing.h): the queue's marks come from
// the latency chosen in View > Sound. The run waits until a frame's samples
// fit under the high mark, and the pacer trims the resampling ratio (at most
// +-0.5 %) so the emulated and the device's clocks never drift apart and the
// queue neither runs dry nor grows.
#include "ui/sound_link.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "nes/console.h"

#if VELNOR_HAS_AUDIO
#include "audio/audio_output.h"
#include "audio/audio_pacing.h"
#else
namespace audio {
class Audio_Output {
public:
    virtual ~Audio_Output() = default;
};
class Audio_Pacer {};
}  // namespace audio
#endif

std::function<std::unique_ptr<audio::Audio_Output>()> Sound_Link::Make_Output;

namespace {

constexpr int Output_Rate = 48000;
constexpr double Frames_Per_Second = 60.0988;

// Waits about one millisecond inside the event loop, so the window stays live.
void Wait_A_Moment() {
    QEventLoop wait;
    QTimer::singleShot(1, Qt::PreciseTimer, &wait, &QEventLoop::quit);
    wait.exec();
}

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
#if VELNOR_HAS_AUDIO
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
#else
    (void)reopen;
#endif
    Update_Synthesis();
    Notify();
}

bool Sound_Link::Open_Device() {
#if VELNOR_HAS_AUDIO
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
#else
    Tried_Open = true;
    Unavailable = "this build has no audio output";
    return false;
#endif
}

void Sound_Link::Resume() {
    if (Running) return;
    Running = true;
    if (!Current.Mute && !Tried_Open) Open_Device();
#if VELNOR_HAS_AUDIO
    if (Playing()) {
        Device->Set_Paused(false);
        Pacer->Reset();
    }
#endif
    Update_Synthesis();
    Notify();
}

void Sound_Link::Pause() {
    if (!Running) return;
    Running = false;
#if VELNOR_HAS_AUDIO
    if (Device && Device->Is_Open()) Device->Set_Paused(true);  // stops and drops the queue
#endif
    Console.Audio_Unit().Clear_Samples();
    Update_Synthesis();
}

void Sound_Link::Clear() {
    Console.Audio_Unit().Clear_Samples();
#if VELNOR_HAS_AUDIO
    if (Device && Device->Is_Open()) Device->Clear();
#endif
}

bool Sound_Link::Playing() const {
#if VELNOR_HAS_AUDIO
    return Running && !Current.Mute && Device && Device->Is_Open();
#else
    return false;
#endif
}

size_t Sound_Link::Queued_Samples() const {
#if VELNOR_HAS_AUDIO
    if (Device && Device->Is_Open()) return Device->Queued();
#endif
    return 0;
}

size_t Sound_Link::High_Mark() const {
#if VELNOR_HAS_AUDIO
    return Pacer->Queue_Marks().High;
#else
    return 0;
#endif
}

size_t Sound_Link::Low_Mark() const {
#if VELNOR_HAS_AUDIO
    return Pacer->Queue_Marks().Low;
#else
    return 0;
#endif
}

bool Sound_Link::Frame_Done() {
    nes::Apu& apu = Console.Audio_Unit();
    if (!Playing()) {
        apu.Clear_Samples();
        if (Sample_Source) Sample_Source->clear();
        return false;
    }
#if VELNOR_HAS_AUDIO
    const size_t before = Device->Queued();
    // Starting, or run dry: silence up to the target, so playback doesn't stutter.
    if (const size_t silence = Pacer->Silence_Needed(before)) {
        Buffer.assign(silence, 0);
        Device->Queue(Buffer.data(), Buffer.size());
    }
    size_t got = 0;
    if (Sample_Source) {
        Buffer.swap(*Sample_Source);
        Sample_Source->clear();
        got = Buffer.size();
    } else {
        Buffer.resize(apu.Samples_Available());
        got = apu.Read_Samples(Buffer.data(), Buffer.size());
    }
    Device->Queue(Buffer.data(), got);
    apu.Set_Rate_Adjustment(Pacer->Update(before, got));
    // The next frame runs once its samples fit under the high mark; a device
    // that stops taking samples holds the run no longer than a few frames.
    const size_t frame = size_t(double(Device->Rate()) / Frames_Per_Second);
    for (int waited = 0; Playing() && !Pacer->Frame_Due(Device->Queued(), frame) && waited < 100; ++waited)
        Wait_A_Moment();
#endif
    return true;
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
