// A WAV file written as it goes: 16-bit PCM mono at a given rate (the runner
// uses 48,000 Hz). The header's sizes are filled in by Close, so a long run
// never holds its sound in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class Wav_Writer {
public:
    Wav_Writer() = default;
    ~Wav_Writer();
    Wav_Writer(const Wav_Writer&) = delete;
    Wav_Writer& operator=(const Wav_Writer&) = delete;

    bool Open(const std::string& path, int rate);
    bool Write(const int16_t* samples, size_t count);
    bool Write_Silence(size_t count);
    // Fills in the sizes and closes; false if anything failed to be written.
    bool Close();
    uint64_t Samples_Written() const { return samples_; }

private:
    std::FILE* file_ = nullptr;
    int rate_ = 48000;
    uint64_t samples_ = 0;
    bool ok_ = true;
};
