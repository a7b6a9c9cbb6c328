// Band-limited step synthesis and the output filters: see sound_buffer.h.
#include "nes/sound_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace nes {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Cut-off of the band-limiting filter as a fraction of the output rate, and
// the Kaiser window's beta: the pass band reaches past 18 kHz at 48 kHz and
// the stop band (about -75 dB) begins below the Nyquist frequency's mirror
// of the first harmonics that would fold back.
constexpr double Cutoff = 0.43;
constexpr double Kaiser_Beta = 7.5;

double Bessel_I0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

// The band-limited impulse: windowed sinc, centred on 0, support
// [-Taps/2, Taps/2] output samples. `window_norm` is Bessel_I0(Kaiser_Beta),
// worked out once by the caller.
double Impulse(double t, double window_norm) {
    constexpr double Half = Sound_Buffer::Kernel_Taps / 2.0;
    if (t <= -Half || t >= Half) return 0;
    const double x = 2 * Cutoff * t;
    const double sinc = x == 0 ? 1 : std::sin(Pi * x) / (Pi * x);
    const double r = t / Half;
    return 2 * Cutoff * sinc * Bessel_I0(Kaiser_Beta * std::sqrt(1 - r * r)) / window_norm;
}

// Difference kernels: row p is the step placed p / Phases of a sample after
// an output sample, as the change it makes to each of the next Taps samples.
// The step is the impulse's running integral, taken once on a grid of
// Grid_Per_Sample points a sample (a multiple of the phases, so every row
// reads grid points exactly). Each row is normalised to sum to 1, so every
// step lands at exactly its height and no level drifts. A constant table,
// computed once.
using Kernel_Table = std::array<std::array<float, Sound_Buffer::Kernel_Taps>, Sound_Buffer::Kernel_Phases>;

const Kernel_Table& Kernels() {
    static const Kernel_Table table = [] {
        constexpr int Taps = Sound_Buffer::Kernel_Taps;
        constexpr int Phases = Sound_Buffer::Kernel_Phases;
        constexpr int Grid_Per_Sample = Phases * 4;
        constexpr int Points = (Taps + 1) * Grid_Per_Sample + 1;
        constexpr double Half = Taps / 2.0;
        // step[i]: integral of the impulse from -Half to -Half + i / Grid_Per_Sample.
        // The impulse is even, and each grid point -t has its mirror t on
        // the grid (-Half + i / Grid_Per_Sample is exact): every value is
        // worked out once, for t >= 0, bit for bit what -t gives.
        constexpr int Centre = Taps / 2 * Grid_Per_Sample;
        const double window_norm = Bessel_I0(Kaiser_Beta);
        std::vector<double> impulse(Points);
        for (int i = Centre; i < Points; ++i) impulse[i] = Impulse(-Half + double(i) / Grid_Per_Sample, window_norm);
        for (int i = 0; i < Centre; ++i) impulse[i] = impulse[2 * Centre - i];
        std::vector<double> step(Points, 0.0);
        double previous = impulse[0];
        for (int i = 1; i < Points; ++i) {
            const double value = impulse[i];
            step[i] = step[i - 1] + (previous + value) / (2.0 * Grid_Per_Sample);
            previous = value;
        }
        // S(t) for t = -Half + k / Grid_Per_Sample, clamped to the support.
        auto at = [&](int k) { return step[std::clamp(k, 0, Points - 1)]; };
        Kernel_Table t{};
        for (int p = 0; p < Phases; ++p) {
            // Sample j (from the step's output sample) sees S(j + 1 - frac - Half)
            // - S(j - frac - Half): grid index (j - frac) * Grid_Per_Sample + ...
            const int offset = -p * (Grid_Per_Sample / Phases);
            double row[Taps];
            double total = 0;
            for (int j = 0; j < Taps; ++j) {
                row[j] = at((j + 1) * Grid_Per_Sample + offset) - at(j * Grid_Per_Sample + offset);
                total += row[j];
            }
            for (int j = 0; j < Taps; ++j) t[p][j] = float(row[j] / total);
        }
        return t;
    }();
    return table;
}

// One-pole filter coefficients at `rate` for a corner of `hz`.
float High_Pass_Coefficient(double hz, double rate) {
    const double rc = 1 / (2 * Pi * hz);
    const double dt = 1 / rate;
    return float(rc / (rc + dt));
}
float Low_Pass_Coefficient(double hz, double rate) {
    const double rc = 1 / (2 * Pi * hz);
    const double dt = 1 / rate;
    return float(dt / (rc + dt));
}

// lrint's rounding (the current mode, to nearest even) without the call.
inline int16_t Round_To_Sample(float y) {
#if defined(__SSE__) || defined(_M_X64)
    return int16_t(_mm_cvtss_si32(_mm_set_ss(y)));
#else
    return int16_t(std::lrint(y));
#endif
}

}  // namespace

Sound_Buffer::Sound_Buffer()
    : kernels_(Kernels()[0].data()), accumulator_(Accumulator_Size, 0.0f), queue_(Queue_Capacity) {
    Set_Rate(48000, 236250000.0 / 132.0);
}

void Sound_Buffer::Set_Rate(int output_hz, double input_hz) {
    Flush();
    rate_ = std::clamp(output_hz, 8000, 192000);
    input_hz_ = input_hz;
    high1_a_ = High_Pass_Coefficient(90, rate_);
    high2_a_ = High_Pass_Coefficient(440, rate_);
    // A 14 kHz corner above the output band would fold: keep it under Nyquist.
    low_a_ = Low_Pass_Coefficient(std::min(14000.0, rate_ * 0.45), rate_);
    Recompute_Step();
}

void Sound_Buffer::Set_Adjustment(double fraction) {
    adjustment_ = std::clamp(fraction, -0.005, 0.005);
    Recompute_Step();
}

void Sound_Buffer::Set_Volume(float volume) {
    gain_ = std::clamp(volume, 0.0f, 1.0f);
}

void Sound_Buffer::Recompute_Step() {
    const double per_clock = rate_ * (1 + adjustment_) / input_hz_;
    step_ = uint64_t(std::llround(per_clock * 4294967296.0));
}

void Sound_Buffer::Add_Delta_At(uint64_t time, float delta) {
    const size_t index = size_t(time >> 32);
    const int phase = int(uint32_t(time) >> (32 - Phase_Bits));
    const float* kernel = kernels_ + phase * Kernel_Taps;
    float* out = accumulator_.data() + index;
    for (int j = 0; j < Kernel_Taps; ++j) out[j] += delta * kernel[j];
    dirty_end_ = std::max(dirty_end_, index + Kernel_Taps);
}

void Sound_Buffer::Flush() {
    const size_t n = size_t(time_ >> 32);
    if (n == 0) return;
    // Full scale: the mixer's output spans 0..1; after the high-passes the
    // signal swings about zero, so 1.0 of level maps to most of the range.
    const float scale = 30000.0f * gain_;
    // The filters and the queue in locals: stored through members, each
    // sample would write them all back to memory.
    double sum = sum_;
    float high1_in = high1_in_, high1_out = high1_out_, high2_in = high2_in_, high2_out = high2_out_;
    float low_out = low_out_;
    const float high1_a = high1_a_, high2_a = high2_a_, low_a = low_a_;
    size_t head = head_, queued = queued_;
    int16_t* const queue = queue_.data();
    const float* const in = accumulator_.data();
    for (size_t i = 0; i < n; ++i) {
        sum += in[i];
        const float x = float(sum);
        high1_out = high1_a * (high1_out + x - high1_in);
        high1_in = x;
        high2_out = high2_a * (high2_out + high1_out - high2_in);
        high2_in = high1_out;
        low_out += (high2_out - low_out) * low_a;
        const float y = std::clamp(low_out * scale, -32768.0f, 32767.0f);
        if (queued == Queue_Capacity) {  // nobody is reading: the oldest go
            head = (head + 1) % Queue_Capacity;
            --queued;
        }
        queue[(head + queued) % Queue_Capacity] = Round_To_Sample(y);
        ++queued;
    }
    sum_ = sum;
    high1_in_ = high1_in, high1_out_ = high1_out, high2_in_ = high2_in, high2_out_ = high2_out;
    low_out_ = low_out;
    head_ = head, queued_ = queued;
    // Only the cells steps reached can be other than 0.
    const size_t end = std::max(dirty_end_, n);
    std::memmove(accumulator_.data(), accumulator_.data() + n, (end - n) * sizeof(float));
    std::fill(accumulator_.begin() + ptrdiff_t(end - n), accumulator_.begin() + ptrdiff_t(end), 0.0f);
    dirty_end_ = end - n;
    time_ -= uint64_t(n) << 32;
}

size_t Sound_Buffer::Read(int16_t* out, size_t max) {
    Flush();
    const size_t n = std::min(max, queued_);
    for (size_t i = 0; i < n; ++i) out[i] = queue_[(head_ + i) % Queue_Capacity];
    head_ = (head_ + n) % Queue_Capacity;
    queued_ -= n;
    return n;
}

void Sound_Buffer::State(State_Io& io) {
    // After a flush the position is under one sample, so every step not yet
    // finished lies in the first Kernel_Taps cells.
    if (!io.Loading()) Flush();
    uint32_t fraction = uint32_t(time_);
    io(fraction);
    io.Bytes(accumulator_.data(), Kernel_Taps * sizeof(float));
    io(sum_);
    io(high1_in_), io(high1_out_), io(high2_in_), io(high2_out_), io(low_out_);
    if (io.Loading()) {
        time_ = fraction;
        std::fill(accumulator_.begin() + Kernel_Taps, accumulator_.end(), 0.0f);
        dirty_end_ = Kernel_Taps;
        head_ = queued_ = 0;
    }
}

void Sound_Buffer::Restart() {
    Flush();
    std::fill(accumulator_.begin(), accumulator_.end(), 0.0f);
    dirty_end_ = 0;
    time_ = 0;
    sum_ = 0;
    high1_in_ = high1_out_ = high2_in_ = high2_out_ = low_out_ = 0;
}

void Sound_Buffer::Clear() {
    // Keep the level the pending steps lead to, so the next change starts
    // from where the channels are; the queue and sub-sample time start afresh.
    // (The cells past dirty_end_ are +0, which leaves the sum as it is.)
    for (size_t i = 0; i < dirty_end_; ++i) sum_ += accumulator_[i];
    std::fill(accumulator_.begin(), accumulator_.begin() + ptrdiff_t(dirty_end_), 0.0f);
    dirty_end_ = 0;
    time_ &= 0xFFFFFFFFu;
    head_ = queued_ = 0;
}

}  // namespace nes
