// The pacing against a simulated device: a fake output that plays at its
// own clock, the emulator driven by a timer or by the device, and the APU's
// sample count per frame trimmed by the pacer; the SDL output failing
// softly when there is no driver to be had; and the session that joins the
// audio unit, the pacer and an output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/audio_output.h"
#include "audio/audio_pacing.h"
#include "audio/sound_link.h"
#include "nes/console.h"
#include "nes/apu.h"

namespace {

using audio::Audio_Pacer;

// A device that plays `rate * (1 + drift)` samples a second.
struct Fake_Device final : audio::Audio_Output {
    double rate = 48000, drift = 0, owed = 0;
    size_t queued = 0;
    bool open = true, paused = false, muted = false;
    std::vector<int16_t> last;

    bool Open(int, int, std::string&) override { return open = true; }
    bool Is_Open() const override { return open; }
    void Close() override { open = false; }
    int Rate() const override { return int(rate); }
    size_t Device_Buffer() const override { return 512; }
    void Queue(const int16_t* s, size_t n) override {
        if (paused) return;
        last.assign(s, s + n);
        if (muted) std::fill(last.begin(), last.end(), 0);
        queued += n;
    }
    size_t Queued() const override { return queued; }
    void Clear() override { queued = 0; }
    void Set_Paused(bool p) override { paused = p; }
    void Set_Muted(bool m) override { muted = m; }
    // Plays `seconds` worth; returns the samples it wanted but didn't have.
    size_t Play(double seconds) {
        owed += seconds * rate * (1 + drift);
        const size_t want = size_t(owed);
        owed -= double(want);
        const size_t got = std::min(want, queued);
        queued -= got;
        return want - got;
    }
};

// The console's samples per frame at 48 kHz: 29780.5 cycles at 1789772.7 Hz.
constexpr double Samples_Per_Frame = 29780.5 * 48000 / (236250000.0 / 132.0);

struct Outcome {
    size_t min_queued = SIZE_MAX, max_queued = 0, starved = 0;
    double min_trim = 1, max_trim = -1, frames_per_second = 0, mean_queued = 0;
};

// Runs `seconds` of simulated time in 1 ms steps. Timer mode: a frame every
// 1/timer_hz. Device mode (timer_hz = 0): a frame whenever one is due.
Outcome Simulate(double timer_hz, double drift, double seconds) {
    Fake_Device device;
    device.drift = drift;
    Audio_Pacer pacer;
    pacer.Configure(48000, Audio_Pacer::Default_Latency_Ms, device.Device_Buffer());
    std::vector<int16_t> frame(2000, 100), silence(4000, 0);
    double carry = 0, next_tick = 0, trim = 0, queued_sum = 0;
    uint64_t frames = 0, steps = 0;
    Outcome o;
    const double settle = 5;
    for (double t = 0; t < seconds; t += 0.001) {
        auto run_frame = [&] {
            if (size_t fill = pacer.Silence_Needed(device.Queued())) device.Queue(silence.data(), fill);
            carry += Samples_Per_Frame * (1 + trim);
            const size_t n = size_t(carry);
            carry -= double(n);
            trim = pacer.Update(device.Queued(), n);
            device.Queue(frame.data(), n);
            if (t >= settle) ++frames;
        };
        if (timer_hz > 0) {
            if (t >= next_tick) {
                run_frame();
                next_tick += 1 / timer_hz;
            }
        } else {
            while (pacer.Frame_Due(device.Queued(), size_t(Samples_Per_Frame) + 1)) run_frame();
        }
        const size_t starved = device.Play(0.001);
        if (t >= settle) {
            o.starved += starved;
            o.min_queued = std::min(o.min_queued, device.Queued());
            o.max_queued = std::max(o.max_queued, device.Queued());
            o.min_trim = std::min(o.min_trim, trim);
            o.max_trim = std::max(o.max_trim, trim);
            queued_sum += double(device.Queued());
            ++steps;
        }
    }
    o.frames_per_second = double(frames) / (seconds - settle);
    o.mean_queued = queued_sum / double(steps);
    return o;
}

TEST(AudioPacing, MarksKeepTheLatencyUnderSixtyMilliseconds) {
    Audio_Pacer pacer;
    pacer.Configure(48000, Audio_Pacer::Default_Latency_Ms, 512);
    const auto& m = pacer.Queue_Marks();
    EXPECT_LT(m.Low, m.Target);
    EXPECT_LT(m.Target, m.High);
    EXPECT_LT(double(m.High + 512) / 48000, 0.060);
    EXPECT_GE(m.High, size_t(2 * 800)) << "room for a frame being played and one queued";
}

TEST(AudioPacing, TimerClockedQueueStaysBetweenTheMarks) {
    // The timer's 60 Hz against the console's 60.0988 frames a second, and
    // device clocks a little fast or slow: all within the 0.5 % trim.
    struct Case {
        double timer_hz, drift;
    };
    const Case cases[] = {{60.0, 0}, {60.0, 0.002}, {60.0, -0.002}, {60.0988, 0}, {59.94, 0.001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timer_hz << " Hz, drift " << c.drift);
        const Outcome o = Simulate(c.timer_hz, c.drift, 60);
        Audio_Pacer pacer;
        pacer.Configure(48000, Audio_Pacer::Default_Latency_Ms, 512);
        const auto& m = pacer.Queue_Marks();
        EXPECT_EQ(o.starved, 0u) << "an underrun";
        EXPECT_GE(o.min_queued, m.Low);
        EXPECT_LE(o.max_queued, m.High);
        EXPECT_GE(o.min_trim, -Audio_Pacer::Max_Adjustment);
        EXPECT_LE(o.max_trim, Audio_Pacer::Max_Adjustment);
        EXPECT_NEAR(o.mean_queued, double(m.Target), double(m.Target) * 0.1);
    }
}

TEST(AudioPacing, DeviceClockedRunsAtTheConsolesRate) {
    for (double drift : {0.0, 0.003}) {
        const Outcome o = Simulate(0, drift, 30);
        Audio_Pacer pacer;
        pacer.Configure(48000, Audio_Pacer::Default_Latency_Ms, 512);
        EXPECT_EQ(o.starved, 0u);
        EXPECT_LE(o.max_queued, pacer.Queue_Marks().High);
        // The device's clock decides: 60.0988 frames a second, moved by its drift
        // (the trim only shifts it within +-0.5 %).
        EXPECT_NEAR(o.frames_per_second, 60.0988 * (1 + drift), 60.0988 * 0.006) << drift;
    }
}

TEST(AudioPacing, UnderrunsAreCountedAndResetForgetsTheHistory) {
    Audio_Pacer pacer;
    pacer.Update(0, 800);  // the very first frame starts from an empty queue
    EXPECT_EQ(pacer.Underruns(), 0u);
    pacer.Update(0, 800);
    EXPECT_EQ(pacer.Underruns(), 1u);
    // A queue held far above the target pulls the trim negative, to its limit.
    for (int i = 0; i < 200; ++i) pacer.Update(pacer.Queue_Marks().High, 800);
    EXPECT_DOUBLE_EQ(pacer.Adjustment(), -Audio_Pacer::Max_Adjustment);
    pacer.Reset();
    EXPECT_EQ(pacer.Adjustment(), 0.0);
}

TEST(AudioOutput, SdlWithoutADriverFailsSoftly) {
    // A driver name no SDL has: the open must fail with a reason, not abort.
    setenv("SDL_AUDIODRIVER", "velnor-no-such-driver", 1);
    auto output = audio::Make_Sdl_Output();
    std::string reason;
    EXPECT_FALSE(output->Open(48000, 50, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(output->Is_Open());
    // Everything else is harmless while closed.
    const int16_t samples[4] = {1, 2, 3, 4};
    output->Queue(samples, 4);
    EXPECT_EQ(output->Queued(), 0u);
    output->Set_Paused(true);
    output->Set_Muted(true);
    output->Clear();
    output->Close();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, SdlDummyDriverQueuesAndPauseDropsTheQueue) {
    // SDL's "dummy" driver plays into nothing at the device's pace, so the
    // queue logic can be seen without a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto output = audio::Make_Sdl_Output();
    std::string reason;
    if (!output->Open(48000, 50, reason)) {
        unsetenv("SDL_AUDIODRIVER");
        GTEST_SKIP() << "this SDL has no dummy driver: " << reason;
    }
    EXPECT_GT(output->Rate(), 0);
    EXPECT_GT(output->Device_Buffer(), 0u);
    output->Set_Paused(true);
    std::vector<int16_t> samples(48000, 1000);
    output->Queue(samples.data(), samples.size());
    EXPECT_EQ(output->Queued(), 0u) << "nothing is queued while paused";
    output->Set_Paused(false);
    output->Queue(samples.data(), samples.size());
    EXPECT_GT(output->Queued(), 0u);
    output->Set_Paused(true);
    EXPECT_EQ(output->Queued(), 0u) << "pausing drops the queue: no stale buffer on resume";
    output->Close();
    EXPECT_FALSE(output->Is_Open());
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

namespace {

// The session over a fake device and a real audio unit playing a tone: the
// device is fed every frame without running dry, muting sends silence, a
// pause drops everything, and a missing device leaves it unavailable.
struct Session_Device final : audio::Audio_Output {
    double owed = 0;
    size_t queued = 0, peak = 0, starved = 0;
    bool open_ok = true, open = false, paused = false, muted = false;
    int16_t loudest = 0;
    bool Open(int, int, std::string& reason) override {
        if (!open_ok) reason = "no device here";
        return open = open_ok;
    }
    bool Is_Open() const override { return open; }
    void Close() override { open = false; }
    int Rate() const override { return 44100; }
    size_t Device_Buffer() const override { return 256; }
    void Queue(const int16_t* s, size_t n) override {
        if (paused) return;
        for (size_t i = 0; i < n; ++i) loudest = std::max<int16_t>(loudest, muted ? 0 : s[i]);
        queued += n;
        peak = std::max(peak, queued);
    }
    size_t Queued() const override { return queued; }
    void Clear() override { queued = 0; }
    void Set_Paused(bool p) override {
        paused = p;
        if (p) queued = 0;
    }
    void Set_Muted(bool m) override { muted = m; }
    void Play(double seconds) {
        owed += seconds * Rate();
        const size_t want = size_t(owed);
        owed -= double(want);
        if (want > queued) starved += want - queued;
        queued -= std::min(want, queued);
    }
};

void Tone(nes::Apu& apu) {
    apu.Write(0x4015, 0x01);
    apu.Write(0x4000, 0xBF);
    apu.Write(0x4002, 111);
    apu.Write(0x4003, 0x00);
}

void Frame(nes::Apu& apu) {
    for (int i = 0; i < 29781; ++i) apu.Cpu_Cycle();
}

// A console whose pulse channel plays a tone: each frame of it has sound.
struct Tone_Console {
    nes::Console console;
    std::vector<int16_t> samples;
    Tone_Console() {
        // LDA #$01 STA $4015; LDA #$BF STA $4000; LDA #111 STA $4002; LDA #0 STA $4003; JMP *
        const std::vector<uint8_t> code = {0xA9, 0x01, 0x8D, 0x15, 0x40, 0xA9, 0xBF, 0x8D, 0x00, 0x40, 0xA9, 111,
                                           0x8D, 0x02, 0x40, 0xA9, 0x00, 0x8D, 0x03, 0x40, 0x4C, 0x14, 0x80};
        std::vector<uint8_t> rom(16 + 0x4000 + 0x2000, 0);
        rom[0] = 'N', rom[1] = 'E', rom[2] = 'S', rom[3] = 0x1A, rom[4] = 1, rom[5] = 1;
        std::copy(code.begin(), code.end(), rom.begin() + 16);
        rom[16 + 0x3FFC] = 0x00, rom[16 + 0x3FFD] = 0x80;  // reset vector $8000
        std::string error;
        EXPECT_TRUE(console.Load(rom, error)) << error;
    }
    // One frame's samples, taken out of the unit as the play session does.
    const std::vector<int16_t>& Frame() {
        console.Run_Frame();
        nes::Apu& apu = console.Audio_Unit();
        samples.resize(apu.Samples_Available());
        samples.resize(apu.Read_Samples(samples.data(), samples.size()));
        return samples;
    }
};

// The link's next device is a Session_Device, noted in `device`.
void Make_Session_Devices(Session_Device*& device) {
    Sound_Link::Make_Output = [&device] {
        auto owned = std::make_unique<Session_Device>();
        device = owned.get();
        return std::unique_ptr<audio::Audio_Output>(std::move(owned));
    };
}

TEST(SoundLink, FeedsTheDeviceAtItsRateWithoutRunningDry) {
    Session_Device* device = nullptr;
    Make_Session_Devices(device);
    Tone_Console tone;
    Sound_Link link(tone.console);
    link.Resume();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(link.Playing());
    // The device as the clock, in 1 ms steps, for 10 s: a frame whenever one is due.
    for (int ms = 0; ms < 10000; ++ms) {
        while (link.Ms_Until_Due() == 0) link.Frame_Done(tone.Frame());
        device->Play(0.001);
        if (ms == 500) device->starved = 0;  // the start's own ramp
    }
    EXPECT_EQ(tone.console.Audio_Unit().Output_Rate(), 44100) << "the unit follows the device's rate";
    EXPECT_EQ(device->starved, 0u);
    EXPECT_LT(double(device->peak + device->Device_Buffer()) / device->Rate(), 0.060);
    EXPECT_GT(device->loudest, 1000);
    EXPECT_LE(std::abs(tone.console.Audio_Unit().Rate_Adjustment()), audio::Audio_Pacer::Max_Adjustment);
    // A full queue: the wait until the next frame fits is about what is over the mark.
    link.Frame_Done(tone.Frame());
    EXPECT_GT(link.Ms_Until_Due(), 0);
    EXPECT_LE(link.Ms_Until_Due(), 1000 * int(device->queued) / device->Rate());

    Sound_Options muted;
    muted.Mute = true;
    link.Apply(muted);
    EXPECT_FALSE(link.Playing()) << "muted: nothing plays, the window paces itself";
    EXPECT_EQ(link.Ms_Until_Due(), 0);

    link.Apply(Sound_Options{});
    link.Pause();
    EXPECT_EQ(device->queued, 0u) << "paused: nothing waits to be replayed";
    link.Resume();
    link.Frame_Done(tone.Frame());
    EXPECT_GE(device->queued, size_t(device->Rate() / 100)) << "restarts from silence at the target";
    Sound_Link::Make_Output = nullptr;
}

// A device takes the queue a buffer at a time, so a frame that is not due yet
// waits for the queue's next step: the window looks again after a quarter of
// a buffer at the soonest, never each millisecond, and the wait is the time
// the queue takes to play down to where the frame fits, not less.
TEST(SoundLink, WaitsAtLeastAQuarterOfTheDeviceBuffer) {
    Session_Device* device = nullptr;
    Make_Session_Devices(device);
    Tone_Console tone;
    Sound_Link link(tone.console);
    link.Resume();
    ASSERT_NE(device, nullptr);
    while (link.Ms_Until_Due() == 0) link.Frame_Done(tone.Frame());
    const double quarter_ms = 1000.0 * double(device->Device_Buffer() / 4) / device->Rate();
    // Played down a sample at a time until the frame fits: each wait on the way.
    int looks = 0;
    while (link.Ms_Until_Due() > 0) {
        const int wait_ms = link.Ms_Until_Due();
        EXPECT_GE(wait_ms, quarter_ms) << "with " << device->queued << " samples queued";
        size_t over = 0;  // samples to play before the frame fits
        for (size_t before = device->queued; link.Ms_Until_Due() > 0; ++over) device->queued = before - over - 1;
        device->queued += over;
        EXPECT_GE(wait_ms * double(device->Rate()) / 1000, double(over)) << "woken before the frame fits";
        device->queued -= std::min<size_t>(device->queued, 16);
        ++looks;
    }
    EXPECT_GT(looks, 4);
    Sound_Link::Make_Output = nullptr;
}

TEST(SoundLink, NoDeviceMeansSilentNotFailed) {
    Sound_Link::Make_Output = [] {
        auto owned = std::make_unique<Session_Device>();
        owned->open_ok = false;
        return std::unique_ptr<audio::Audio_Output>(std::move(owned));
    };
    Tone_Console tone;
    Sound_Link link(tone.console);
    link.Resume();
    EXPECT_FALSE(link.Playing());
    EXPECT_EQ(link.Reason(), "no device here");
    EXPECT_EQ(link.Note(), "Silent (no device here)");
    EXPECT_FALSE(link.Frame_Done(tone.Frame()));
    EXPECT_EQ(link.Ms_Until_Due(), 0) << "the window paces itself as without sound";
    EXPECT_FALSE(tone.console.Audio_Unit().Synthesis()) << "no sound made for nobody";
    Sound_Link::Make_Output = nullptr;
}

}  // namespace
