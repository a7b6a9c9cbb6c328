// Spectrum helpers for the sound tests: a radix-2 FFT, a windowed magnitude
// spectrum, and the height and frequency of its lines.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace test_spectrum {

constexpr double Pi = 3.14159265358979323846;

inline void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * Pi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> u = 1;
            for (size_t k = 0; k < len / 2; ++k) {
                const auto x = a[i + k], y = a[i + k + len / 2] * u;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
                u *= w;
            }
        }
    }
}

// Magnitude spectrum of the first 2^k samples under a 4-term Blackman-Harris
// window (side lobes near -92 dB, so a leak can't pass for an alias).
struct Spectrum {
    std::vector<double> magnitude;
    double bin_hz;
};
inline Spectrum Analyse(const std::vector<double>& samples, int rate) {
    size_t n = 1;
    while (n * 2 <= samples.size()) n *= 2;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = 2 * Pi * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        a[i] = samples[i] * w;
    }
    Fft(a);
    Spectrum s{std::vector<double>(n / 2), double(rate) / double(n)};
    for (size_t i = 0; i < n / 2; ++i) s.magnitude[i] = std::abs(a[i]);
    return s;
}

// The strongest line's frequency (between 20 Hz and `max_hz`), refined by a
// parabola through the peak's neighbours, and its height.
inline std::pair<double, double> Peak(const Spectrum& s, double max_hz = 20000) {
    size_t best = 0;
    for (size_t i = size_t(20 / s.bin_hz); i < s.magnitude.size() && i * s.bin_hz < max_hz; ++i)
        if (s.magnitude[i] > s.magnitude[best]) best = i;
    const double l = std::log(s.magnitude[best - 1]), c = std::log(s.magnitude[best]),
                 r = std::log(s.magnitude[best + 1]);
    const double offset = 0.5 * (l - r) / (l - 2 * c + r);
    return {(double(best) + offset) * s.bin_hz, s.magnitude[best]};
}

// Height of the line nearest `hz` (the largest bin within two bins of it).
inline double Line(const Spectrum& s, double hz) {
    const size_t centre = size_t(std::lround(hz / s.bin_hz));
    double m = 0;
    for (size_t i = centre - 2; i <= centre + 2; ++i) m = std::max(m, s.magnitude[i]);
    return m;
}

// The strongest line that is not a harmonic of `f0` (above 30 Hz), in dB
// against `reference`, and where it is.
inline std::pair<double, double> Worst_Alias_Db(const Spectrum& s, double f0, double reference) {
    double worst = 1e-12, worst_hz = 0;
    for (size_t i = size_t(30 / s.bin_hz); i < s.magnitude.size(); ++i) {
        const double hz = double(i) * s.bin_hz;
        const double k = std::round(hz / f0);
        if (k >= 1 && std::abs(hz - k * f0) <= 5 * s.bin_hz) continue;  // a harmonic's own line
        if (s.magnitude[i] > worst) {
            worst = s.magnitude[i];
            worst_hz = hz;
        }
    }
    return {20 * std::log10(worst / reference), worst_hz};
}

}  // namespace test_spectrum
