// Sound output for the window: a small interface the GUI feeds with the
// emulator's 16-bit mono samples, and its SDL2 implementation
// (sdl_audio.cpp). Not part of the core: nothing in nes/ or the other core
// folders includes this.
//
// An output that can't open (no sound card, CI, a driver error) says so with
// a reason and stays closed; every other call on it is then harmless, so the
// program runs silent instead of failing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

class Audio_Output {
public:
    virtual ~Audio_Output() = default;

    // Opens the device for mono 16-bit samples at about `rate` with a device
    // buffer suited to `latency_ms`. False (and `reason` set) when there is
    // no device to be had.
    virtual bool Open(int rate, int latency_ms, std::string& reason) = 0;
    virtual bool Is_Open() const = 0;
    virtual void Close() = 0;
    // The rate the device accepted (may differ from the one asked for).
    virtual int Rate() const = 0;
    // Samples of the device's own buffer, played before the queue's: part of
    // the latency the pacing can't see.
    virtual size_t Device_Buffer() const = 0;

    virtual void Queue(const int16_t* samples, size_t count) = 0;
    // Samples waiting to be played.
    virtual size_t Queued() const = 0;
    // Drops what is waiting (after a pause, so nothing stale plays).
    virtual void Clear() = 0;

    // Paused: the device stops and what was queued is dropped, so resuming
    // never replays an old buffer. Muted: samples queued from then on go to
    // the device as silence, which keeps its timing for the pacing.
    virtual void Set_Paused(bool paused) = 0;
    virtual void Set_Muted(bool muted) = 0;
};

// The SDL2 device output (initialises only SDL's audio part).
std::unique_ptr<Audio_Output> Make_Sdl_Output();

}  // namespace audio
