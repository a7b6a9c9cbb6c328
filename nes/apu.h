// The 2A03's audio unit, advanced one CPU cycle at a time by the console:
// pulse, triangle, noise and DMC channels, the frame counter with its IRQ,
// and the DMC's sample fetches, which the console carries out (stalling the
// CPU) when it asks for a byte.
//
// Order within one cycle: an access (Write, Read_Status) made while the
// unit's count is N belongs to cycle N, and the Cpu_Cycle() call that follows
// it settles cycle N after the access. (The console calls Cpu_Cycle after
// each CPU cycle's access, so during an access the unit's count is the
// number of cycles before it, and between cycles it equals the console's
// cycle count.) So a register write and a frame-counter
// clock of the same cycle meet the way the hardware resolves them: a length
// reload in a clocking cycle is dropped when the counter was not zero; a halt
// written then takes effect after the clock.
//
// The unit keeps its own cycle count from power-up. Odd counts are APU cycles
// (the pulse and noise timers' clock; the DMA's put cycles, even ones being
// get cycles as the console has them): the parity decides the 3- or 4-cycle
// delay after a $4017 write and when a $4015 start's fetch is asked for.
//
// Cost: Cpu_Cycle only counts. The units catch up on the cycles where
// something happens, which are known in advance (frame-counter steps, the
// clocks and fetches of a DMC that isn't idle, writes, and with sound on each
// pulse's duty change while it can be heard); in between, their timers
// advance in one go, and a heard noise's and triangle's steps are drawn there.
//
// Sound: the channel levels go through the console's non-linear mixer into a
// band-limited resampler (nes/sound_buffer.h), which the caller drains with
// Read_Samples as 16-bit mono at the output rate (48,000 Hz unless set).
//
// A cartridge's sound chip plugs in as an Expansion_Sound (below): its level
// is added to the mix linearly, so its changes are drawn as steps of their
// own wherever the APU catches up (no events: a chip that changes every few
// cycles doesn't stop the other channels each time), a silent chip costs a
// call, and a board without one a null test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nes/sound_buffer.h"
#include "nes/state.h"
#include "nes/timing.h"

namespace nes {

// Expansion: whatever sound chip the cartridge has (the front end turns it
// on or off by the chip's kind, Sound_Chip below).
enum class Apu_Channel : uint8_t { Pulse1, Pulse2, Triangle, Noise, Dmc, Expansion };

// The kinds of cartridge sound chip, so that a player can switch each on or
// off on its own (the APU only mixes the one attached).
enum class Sound_Chip : uint8_t { Vrc6, Vrc7, Namco163, Sunsoft5b, Mmc5 };
constexpr int Sound_Chip_Count = int(Sound_Chip::Mmc5) + 1;

class Apu;

// A cartridge's sound chip as the audio unit drives it. The board owns the
// chip and hands it out (Board::Sound); the console attaches it. Cycles are
// the APU's count (Apu::Cycle). The chip runs lazily: while it is heard the
// APU brings it up to each cycle whose clock may change its output
// (Next_Change) and draws the change there, and to every cycle it settles;
// a register write that changes the chip calls Before_Write first, so
// everything up to the write is drawn before it.
class Expansion_Sound {
public:
    static constexpr uint64_t No_Change = ~uint64_t(0);
    virtual ~Expansion_Sound();

    // Runs the chip's clocks for the cycles before `cycle` (nothing when it
    // is there already). Changes of the output in between need not be seen:
    // while the chip is heard, Next_Change made sure there were none.
    virtual void Run_To(uint64_t cycle) = 0;
    // The first cycle, from Synced on, whose clock may change Output();
    // No_Change when it stays as it is until a write.
    virtual uint64_t Next_Change() const = 0;
    // The chip's output in the mixer's units (the 2A03's full-volume pulse
    // alone is Apu::Pulse_Level(15)), at the documented ratio to the console.
    virtual float Output() const = 0;
    // Which kind of chip this is.
    virtual Sound_Chip Chip() const = 0;

    // Cycles before this one are done.
    uint64_t Synced = 0;

protected:
    // Call before a register write changes the chip (out of a console,
    // no-op).
    void Before_Write();

private:
    friend class Apu;
    Apu* apu_ = nullptr;
};

class Apu {
public:
    // CPU clock of the NTSC console: 21.477272 MHz / 12.
    static constexpr double Cpu_Hz = 236250000.0 / 132.0;

    Apu();

    // The 2A03's tables (NTSC and Dendy) or the 2A07's (PAL): noise periods,
    // DMC rates and the frame counter's steps; and the CPU clock the
    // resampler counts in. Takes effect from the next power-up.
    void Set_Region(Region region);
    Region Console_Region() const { return region_; }
    double Input_Hz() const { return cpu_hz_; }

    // Power-up (true) or the reset button (false): a reset silences the
    // channels ($4015 = 0) and keeps the frame counter mode as the hardware
    // does. Either restarts the frame counter for a first instruction 7
    // cycles on (the CPU's reset sequence), as a $4017 write 10 cycles
    // before that instruction would.
    void Reset(bool power_on);

    // One CPU cycle. Only counts, unless something happens on it.
    void Cpu_Cycle() {
        if (cycle_ == next_event_) [[unlikely]]
            Run_Event();
        ++cycle_;
    }

    // Cycles from now on which nothing happens (Cpu_Cycle only counts), and
    // passing `cycles` of them at once (at most Quiet_Cycles()).
    uint64_t Quiet_Cycles() const { return next_event_ > cycle_ ? next_event_ - cycle_ : 0; }
    void Skip(uint64_t cycles) { cycle_ += cycles; }

    // $4000-$4013, $4015, $4017.
    void Write(uint16_t address, uint8_t value);
    // $4015: reading clears the frame interrupt flag. Bit 5 is not driven
    // (returned as 0): the console fills it from the open bus.
    uint8_t Read_Status();
    uint8_t Peek_Status() const;

    // Frame or DMC interrupt pending (level).
    bool Irq() const { return irq_; }

    // The cartridge's sound chip, or none (nullptr). The console attaches
    // the board's chip on loading; the chip must outlive its attachment.
    void Attach_Expansion(Expansion_Sound* chip);
    Expansion_Sound* Expansion() const { return expansion_; }
    // The mixer's level for the 2A03's two pulses at `n` (0-30) together:
    // chips state their level against it.
    static float Pulse_Level(int n);

    // The whole unit, its output stage included, so that a loaded run
    // sounds as the saved one went on to.
    void State(State_Io& io);
    // Only the channels, the frame counter and the DMC reader: what a
    // program can observe, the same with sound on or off.
    void Units_State(State_Io& io);

    // ---- Sound output -----------------------------------------------------------
    // Called from the thread that runs the console (between frames): the
    // unit has no locks. Unread samples pile up to about 1.4 s, then the
    // oldest go.
    // Off: the channels still run (what the CPU sees is unchanged) but no
    // samples are made; for runs that only want the timing.
    void Set_Synthesis(bool on);
    bool Synthesis() const { return synthesis_; }
    void Set_Output_Rate(int hz) { sound_.Set_Rate(hz, cpu_hz_); }
    int Output_Rate() const { return sound_.Rate(); }
    // Resampling ratio trim, clamped to +-0.5 % (the pacing keeps the device
    // queue between its marks with it): 0.001 makes 0.1 % more samples.
    void Set_Rate_Adjustment(double fraction) { sound_.Set_Adjustment(fraction); }
    double Rate_Adjustment() const { return sound_.Adjustment(); }
    void Set_Channel_Enabled(Apu_Channel channel, bool on);
    bool Channel_Enabled(Apu_Channel channel) const;
    void Set_Volume(float volume) { sound_.Set_Volume(volume); }  // 0..1
    size_t Samples_Available() const { return sound_.Available(synthesis_ ? cycle_ - synced_ : 0); }
    size_t Read_Samples(int16_t* out, size_t max);
    // Drops queued and pending samples and restarts the filters (after a
    // state load, or when the output is reopened).
    void Clear_Samples() { sound_.Clear(); }

    // ---- For tests and the debugger ------------------------------------------------
    uint64_t Cycle() const { return cycle_; }
    uint8_t Length_Counter(Apu_Channel channel) const;
    uint16_t Pulse_Period(int channel) const { return pulse_[channel & 1].Period; }
    // The envelope's volume (pulses and noise; 0 for the others).
    uint8_t Envelope_Volume(Apu_Channel channel) const;
    uint8_t Triangle_Linear_Counter() const { return triangle_.Linear; }
    // 0-31 (0 outputs 15); current as of the unit's last catch-up.
    uint8_t Triangle_Step() const { return triangle_.Step; }
    uint16_t Dmc_Bytes_Remaining() const { return dmc_.Bytes_Remaining; }
    uint8_t Dmc_Level() const { return dmc_.Level; }

    // Frame-counter signals given so far (the debugger's view of its steps).
    uint64_t Quarter_Frames() const { return quarter_frames_; }
    uint64_t Half_Frames() const { return half_frames_; }

private:
    friend class Console;      // the IRQ line and the DMC's fetches
    friend struct Test_Modes;  // every_cycle_events_, the fetches for a unit run alone

    static constexpr uint64_t No_Cycle = ~uint64_t(0);

    bool irq_ = false;
    // The DMC wants the byte at dmc_dma_address_; the console fetches it
    // (stalling the CPU) and hands it over with Dmc_Dma_Complete.
    bool dmc_dma_request_ = false;
    uint16_t dmc_dma_address_ = 0;
    void Dmc_Dma_Complete(uint8_t value);
    // Every cycle run with every rule, as the reference the event scheduling
    // is checked against (tests only: several times slower).
    bool every_cycle_events_ = false;

    struct Length_Counter_Unit {
        uint8_t Value = 0;
        bool Halt = false;
        // A write made during the cycle, applied after that cycle's clock.
        bool New_Halt = false;
        uint8_t Reload = 0;      // 0: none pending
        uint8_t Before_Reload = 0;
        bool Enabled = false;
    };
    struct Envelope_Unit {
        bool Start = false;
        bool Loop = false;  // also the length counter halt
        bool Constant = false;
        uint8_t Volume = 0;  // constant volume or divider period
        uint8_t Divider = 0;
        uint8_t Decay = 0;
    };
    struct Pulse {
        Length_Counter_Unit Length;
        Envelope_Unit Envelope;
        uint8_t Duty = 0;
        uint8_t Step = 0;
        uint16_t Period = 0;  // 11 bits
        uint16_t Timer = 0;
        bool Sweep_Enabled = false;
        bool Sweep_Negate = false;
        bool Sweep_Reload = false;
        uint8_t Sweep_Period = 0;
        uint8_t Sweep_Shift = 0;
        uint8_t Sweep_Divider = 0;
        uint8_t Ones_Complement = 0;  // pulse 1 subtracts one more
    };
    struct Triangle {
        Length_Counter_Unit Length;
        bool Control = false;
        bool Linear_Reload_Flag = false;
        uint8_t Linear_Reload = 0;
        uint8_t Linear = 0;
        uint16_t Period = 0;
        uint16_t Timer = 0;
        uint8_t Step = 0;
    };
    struct Noise {
        Length_Counter_Unit Length;
        Envelope_Unit Envelope;
        bool Short_Mode = false;
        uint16_t Period = 0;  // APU cycles
        uint16_t Timer = 0;
        uint16_t Shift = 1;
    };
    struct Dmc {
        bool Irq_Enabled = false;
        bool Loop = false;
        uint16_t Period = 0;  // CPU cycles
        uint16_t Timer = 0;
        uint8_t Level = 0;
        uint16_t Start_Address = 0xC000;
        uint16_t Start_Length = 1;
        uint16_t Address = 0xC000;
        uint16_t Bytes_Remaining = 0;
        uint8_t Buffer = 0;
        bool Buffer_Full = false;
        uint8_t Shifter = 0;
        uint8_t Bits_Remaining = 8;
        bool Silence = true;
        bool Irq_Flag = false;
        // Cycle at which a fetch for an empty buffer is asked for after a
        // $4015 start.
        uint64_t Load_At = No_Cycle;
    };

    void Quarter_Frame();
    void Half_Frame();
    void Frame_Counter_Write(uint8_t value);
    void Frame_Counter_Restart();
    void Frame_Counter_Event();
    void Run_Event();
    void Run_Cycle();
    void Advance(uint64_t to);  // timers to the start of cycle `to`, nothing firing
    void Schedule();
    void Apply_Length_Writes();
    void Clock_Pulse_Timer(Pulse& pulse);
    void Clock_Sweep(Pulse& pulse);
    void Dmc_Output_Clock();
    void Dmc_Request_If_Empty();
    void Dmc_Restart();
    void Dmc_Stopped_Reload();
    void Update_Irq() { irq_ = frame_irq_ || dmc_.Irq_Flag; }
    // Silent, empty and with nothing to fetch until a $4015 write: its output
    // clocks change nothing anyone sees, so they need no events.
    bool Dmc_Idle() const {
        return dmc_.Silence && !dmc_.Buffer_Full && dmc_.Bytes_Remaining == 0 && !dmc_dma_request_ &&
               dmc_.Load_At == No_Cycle;
    }
    friend class Expansion_Sound;
    void Expansion_Write();
    void Draw_Expansion(uint64_t from, uint64_t to);
    void Update_Output();
    uint8_t Pulse_Output(const Pulse& pulse) const;
    void Check_Loaded(State_Io& io) const;

    Pulse pulse_[2];
    Triangle triangle_;
    Noise noise_;
    Dmc dmc_;

    // Frame counter.
    bool five_step_ = false;
    bool irq_inhibit_ = false;
    bool frame_irq_ = false;
    uint8_t last_4017_ = 0;
    uint8_t pending_4017_ = 0;
    uint64_t frame_reset_at_ = No_Cycle;  // cycle at which a $4017 write takes effect
    uint32_t frame_position_ = 0;
    uint8_t frame_step_ = 0;
    uint32_t frame_next_ = 7457;  // the current step's cycle, from the table

    uint64_t cycle_ = 0;
    // The units are up to date up to here (cycles before it are done).
    uint64_t synced_ = 0;
    // The next cycle on which something happens: it runs in full.
    uint64_t next_event_ = 0;
    // Events come at least this often, so the sound buffer never overfills.
    static constexpr uint64_t Max_Event_Gap = 8192;
    bool length_writes_ = false;
    uint64_t quarter_frames_ = 0, half_frames_ = 0;

    // Sound.
    bool synthesis_ = true;
    // Channels whose level may have changed, as bits in Apu_Channel order.
    static constexpr uint8_t Pulse1_Bit = 1, Pulse2_Bit = 2, Triangle_Bit = 4, Noise_Bit = 8, Dmc_Bit = 16,
                             Expansion_Bit = 32;
    static constexpr uint8_t All_Channels = 0x3F;
    uint8_t output_dirty_ = All_Channels;
    uint8_t level_[5] = {};  // each channel's last level: 0-15, the DMC 0-127
    uint8_t channel_mask_ = 0x3F;
    Expansion_Sound* expansion_ = nullptr;
    float expansion_level_ = 0;  // the chip's last output, as mixed (0 while switched off)
    bool Expansion_Heard() const { return expansion_ && synthesis_ && (channel_mask_ & Expansion_Bit); }
    float last_mix_ = 0;
    Sound_Buffer sound_;

    // The region's tables: 0 the 2A03's, 1 the 2A07's.
    Region region_ = Region::Ntsc;
    uint8_t tables_ = 0;
    double cpu_hz_ = Cpu_Hz;

    // Playback's last stop (bytes remaining to 0): the cycle, and whether the
    // fetch of the last byte did it (else a $4015 write). A reload soon after
    // asks for a DMA the 2A03 drops after its halt cycle (dmc_dma_abort_,
    // taken only on cycle dmc_abort_cycle_), or fetches the last byte again
    // without counting it (dmc_refetch_); see Dmc_Stopped_Reload.
    uint64_t dmc_stop_cycle_ = No_Cycle;
    bool dmc_stop_by_fetch_ = false;
    bool dmc_dma_abort_ = false;
    bool dmc_refetch_ = false;
    uint64_t dmc_abort_cycle_ = 0;
};

}  // namespace nes
