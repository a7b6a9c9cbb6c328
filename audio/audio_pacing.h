// Pacing against the sound device: keeps the device's queue between a low
// and a high mark by trimming the APU's resampling ratio (at most +-0.5 %),
// so the queue neither runs dry (crackle) nor grows (drift, latency).
// Plain C++ with no device: the window feeds it the queue level it reads
// from its Audio_Output and hands the result to Apu::Set_Rate_Adjustment.
//
// Two ways to drive the emulator with it:
//  - the device as the clock: run a frame whenever Frame_Due says the queue
//    has room for one, and apply Update's trim;
//  - either way, top the queue up with Silence_Needed when it is low (at
//    the start, after a pause);
//  - a timer as the clock (about 60 Hz): run a frame per tick and apply
//    Update's trim, which absorbs the small difference between the timer,
//    the console's 60.0988 frames a second and the device's own clock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

class Audio_Pacer {
public:
    static constexpr double Max_Adjustment = 0.005;
    // Queue plus the device's own buffer stay under this (well under 60 ms).
    static constexpr int Default_Latency_Ms = 50;

    struct Marks {
        size_t Low = 0, Target = 0, High = 0;  // samples in the queue
    };

    Audio_Pacer() { Configure(48000); }

    // `device_buffer`: samples the device holds beyond the queue (Audio_Output::Device_Buffer).
    void Configure(int rate, int latency_ms = Default_Latency_Ms, size_t device_buffer = 0);
    const Marks& Queue_Marks() const { return marks_; }

    // Called as a frame's `added` samples are queued, with the queue level
    // just before. Returns the ratio trim to apply from now on.
    double Update(size_t queued_before, size_t added);
    double Adjustment() const { return adjustment_; }

    // The device as the clock: true while a frame of `frame_samples` fits
    // under the high mark.
    bool Frame_Due(size_t queued, size_t frame_samples) const { return queued + frame_samples <= marks_.High; }

    // Silence to queue so playback starts (or, after running dry, resumes)
    // at the target rather than at the edge: the trim alone would take
    // seconds to build a queue up. Zero while the queue is above the low mark.
    size_t Silence_Needed(size_t queued) const { return queued < marks_.Low ? marks_.Target - queued : 0; }

    // Frames that found the queue empty: the device had run dry.
    uint64_t Underruns() const { return underruns_; }

    // After a pause or a reopened device: forget the history.
    void Reset();

private:
    Marks marks_;
    double level_ = 0;      // smoothed mean of the queue level
    double integral_ = 0;   // the trim's slow part: the clocks' steady difference
    double adjustment_ = 0;
    bool primed_ = false;
    uint64_t underruns_ = 0;
};

}  // namespace audio
