// WAV writer: a RIFF header of 44 bytes (format chunk for PCM, then the data
// chunk), little-endian, sizes patched on Close.
#include "tools/wav_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

void Header(uint8_t h[44], int rate, uint32_t data_bytes) {
    const uint32_t channels = 1, bits = 16;
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);  // format chunk size
    Put16(h + 20, 1);   // PCM
    Put16(h + 22, channels);
    Put32(h + 24, uint32_t(rate));
    Put32(h + 28, uint32_t(rate) * channels * bits / 8);  // bytes per second
    Put16(h + 32, channels * bits / 8);                   // block align
    Put16(h + 34, bits);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data_bytes);
}

}  // namespace

Wav_Writer::~Wav_Writer() { Close(); }

bool Wav_Writer::Open(const std::string& path, int rate) {
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    rate_ = rate;
    samples_ = 0;
    uint8_t h[44];
    Header(h, rate, 0);
    ok_ = std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    return ok_;
}

bool Wav_Writer::Write(const int16_t* samples, size_t count) {
    if (!file_) return false;
    uint8_t bytes[2048];
    while (count > 0) {
        const size_t n = std::min(count, sizeof bytes / 2);
        for (size_t i = 0; i < n; ++i) Put16(bytes + 2 * i, uint16_t(samples[i]));
        ok_ = ok_ && std::fwrite(bytes, 2, n, file_) == n;
        samples += n;
        count -= n;
        samples_ += n;
    }
    return ok_;
}

bool Wav_Writer::Write_Silence(size_t count) {
    const std::vector<int16_t> zeros(std::min<size_t>(count, 4096), 0);
    while (count > 0) {
        const size_t n = std::min(count, zeros.size());
        if (!Write(zeros.data(), n)) return false;
        count -= n;
    }
    return ok_;
}

bool Wav_Writer::Close() {
    if (!file_) return ok_;
    // RIFF sizes are 32-bit: a run past about 12 hours at 48 kHz is cut there.
    const uint64_t bytes = samples_ * 2;
    const uint32_t data_bytes = bytes > 0xFFFFFFD0u ? 0xFFFFFFD0u : uint32_t(bytes);
    uint8_t h[44];
    Header(h, rate_, data_bytes);
    ok_ = ok_ && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    return ok_;
}
