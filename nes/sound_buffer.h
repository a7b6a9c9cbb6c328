// Band-limited resampling of the mixer's output from the CPU clock to the
// output rate, then the console's output filters, into a queue of 16-bit
// mono samples.
//
// The mixer's level changes at whole CPU cycles, so the signal is a
// staircase. Each step is drawn as a band-limited step (the integral of a
// Kaiser-windowed sinc, in Kernel_Phases sub-sample positions) added into an
// accumulation buffer of differences; a running sum turns them back into
// levels. Nothing above the output band survives to fold back as aliasing.
// Filters after that, as the console's output stage has them: two one-pole
// high-passes (about 90 Hz and 440 Hz) and a one-pole low-pass (about 14 kHz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nes/state.h"

namespace nes {

class Sound_Buffer {
public:
    static constexpr int Kernel_Taps = 32;
    static constexpr int Phase_Bits = 8;
    static constexpr int Kernel_Phases = 1 << Phase_Bits;
    static constexpr size_t Queue_Capacity = 1 << 16;  // about 1.4 s at 48 kHz

    Sound_Buffer();

    void Set_Rate(int output_hz, double input_hz);
    int Rate() const { return rate_; }
    void Set_Adjustment(double fraction);
    double Adjustment() const { return adjustment_; }
    void Set_Volume(float volume);

    // `clocks` input clocks pass (at most a few thousand at a time).
    void Clock(uint64_t clocks) {
        time_ += step_ * clocks;
        if ((time_ >> 32) >= Flush_Threshold) Flush();
    }
    // The level changes by `delta` at the current input clock, or `clocks`
    // input clocks after it (no more than one Clock may pass), for changes
    // worked out ahead of the clock.
    void Add_Delta(float delta) { Add_Delta_At(time_, delta); }
    void Add_Delta_After(uint64_t clocks, float delta) { Add_Delta_At(time_ + step_ * clocks, delta); }

    // Samples ready, counting `pending` input clocks not yet passed on.
    size_t Available(uint64_t pending = 0) const { return queued_ + size_t((time_ + step_ * pending) >> 32); }
    size_t Read(int16_t* out, size_t max);
    void Clear();
    // Power-up: silence with the filters at rest, as a new buffer has it.
    // Samples already finished stay queued for the reader.
    void Restart();

    // What the next samples depend on: the sub-sample position, the steps
    // still being drawn, the running level and the filters. The rate, trim
    // and volume are the listener's settings and stay; samples not yet read
    // belong to the timeline they came from, so a load drops them.
    void State(State_Io& io);

private:
    static constexpr uint32_t Flush_Threshold = 1024;
    // Room past the threshold for one Clock of up to 16384 input clocks at
    // any output rate up to 192 kHz, plus the kernel.
    static constexpr size_t Accumulator_Size = Flush_Threshold + 2048 + Kernel_Taps;

    void Add_Delta_At(uint64_t time, float delta);
    void Recompute_Step();
    void Flush();  // finishes the samples before the current time

    int rate_ = 48000;
    double input_hz_ = 1789772.7272;
    double adjustment_ = 0;
    float gain_ = 1;
    uint64_t step_ = 0;  // output samples per input clock, 32.32 fixed point
    uint64_t time_ = 0;  // output samples since the accumulator's start, 32.32

    const float* kernels_ = nullptr;  // Kernel_Phases rows of Kernel_Taps
    std::vector<float> accumulator_;
    double sum_ = 0;
    // Filter state.
    float high1_a_ = 0, high2_a_ = 0, low_a_ = 0;
    float high1_in_ = 0, high1_out_ = 0;
    float high2_in_ = 0, high2_out_ = 0;
    float low_out_ = 0;

    std::vector<int16_t> queue_;
    size_t head_ = 0;
    size_t queued_ = 0;
    // One past the last accumulator cell a step has reached since the last
    // flush moved them down: the cells from here on are all 0.
    size_t dirty_end_ = 0;
};

}  // namespace nes
