// The 2A03 audio unit: registers, the five channels, the frame counter and
// the DMC's memory reader, one CPU cycle per Cpu_Cycle(). See apu.h for the
// order of a cycle's access and its clock.
#include "nes/apu.h"
#include "nes/apu_tables.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace nes {

namespace {

using apu_tables::Duty_Table;
using apu_tables::Firings_To_Duty_Change;
using apu_tables::Length_Table;

// Triangle's 32-step sequence.
constexpr uint8_t Triangle_Sequence[32] = {
    15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
    0,  1,  2,  3,  4,  5,  6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
};

// Noise timer periods in APU cycles: the documented CPU-cycle periods
// halved. NTSC (and Dendy) 4, 8, 16, ... 4068; PAL 4, 8, 14, ... 3778.
constexpr uint16_t Noise_Periods[2][16] = {
    {2, 4, 8, 16, 32, 48, 64, 80, 101, 127, 190, 254, 381, 508, 1017, 2034},
    {2, 4, 7, 15, 30, 44, 59, 74, 94, 118, 177, 236, 354, 472, 945, 1889},
};

// DMC rates in CPU cycles between output-unit clocks: NTSC (and Dendy), PAL.
constexpr uint16_t Dmc_Rates[2][16] = {
    {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54},
    {398, 354, 316, 298, 276, 236, 210, 198, 176, 148, 132, 118, 98, 78, 66, 50},
};

// Frame counter sequences in CPU cycles after the sequencer was last reset:
// which signals each step gives. The last step of each starts the count
// again from 0, so on NTSC the 4-step sequence repeats every 29830 cycles
// and the 5-step one every 37282; on PAL every 33254 and 41566.
enum Frame_Signal : uint8_t { Quarter = 1, Half = 2, Frame_Irq = 4, Wrap = 8 };
struct Frame_Step {
    uint32_t Cycle;
    uint8_t Signals;
};
constexpr Frame_Step Frame_Steps[2][2][6] = {
    {
        {{7457, Quarter}, {14913, Quarter | Half}, {22371, Quarter},
         {29828, Frame_Irq}, {29829, Quarter | Half | Frame_Irq}, {29830, Frame_Irq | Wrap}},
        {{7457, Quarter}, {14913, Quarter | Half}, {22371, Quarter},
         {29829, 0}, {37281, Quarter | Half}, {37282, Wrap}},
    },
    {
        {{8313, Quarter}, {16627, Quarter | Half}, {24939, Quarter},
         {33252, Frame_Irq}, {33253, Quarter | Half | Frame_Irq}, {33254, Frame_Irq | Wrap}},
        {{8313, Quarter}, {16627, Quarter | Half}, {24939, Quarter},
         {33253, 0}, {41565, Quarter | Half}, {41566, Wrap}},
    },
};

// The mixer's documented formulas:
//   pulse_out = 95.88 / (8128 / (pulse1 + pulse2) + 100)
//   tnd_out   = 159.79 / (1 / (triangle / 8227 + noise / 12241 + dmc / 22638) + 100)
// Both are tables: the pulses' sum indexes one, the other group's three
// levels the other (a single index 3 t + 2 n + d, on one curve, is off by up
// to 4 %: enough to spoil a program's $4011 steps chosen to cancel a tone
// by these formulas). Laid out DMC level first, so that the entries a
// playing triangle and noise reach sit together (1 KiB a DMC level).
constexpr std::array<float, 31> Pulse_Mix = [] {
    std::array<float, 31> t{};
    for (int n = 1; n < 31; ++n) t[n] = float(95.88 / (8128.0 / n + 100));
    return t;
}();
constexpr std::array<float, 128 * 256> Tnd_Mix = [] {
    std::array<float, 128 * 256> table{};
    for (int d = 0; d < 128; ++d)
        for (int t = 0; t < 16; ++t)
            for (int n = 0; n < 16; ++n) {
                const double x = t / 8227.0 + n / 12241.0 + d / 22638.0;
                if (x > 0) table[size_t(d << 8 | t << 4 | n)] = float(159.79 / (1 / x + 100));
            }
    return table;
}();

inline float Tnd_Out(uint8_t triangle, uint8_t noise, uint8_t dmc) {
    return Tnd_Mix[size_t((dmc & 127) << 8 | (triangle & 15) << 4 | (noise & 15))];
}

void Clock_Envelope(auto& e) {
    if (e.Start) {
        e.Start = false;
        e.Decay = 15;
        e.Divider = e.Volume;
    } else if (e.Divider == 0) {
        e.Divider = e.Volume;
        if (e.Decay > 0)
            --e.Decay;
        else if (e.Loop)
            e.Decay = 15;
    } else {
        --e.Divider;
    }
}

uint8_t Envelope_Output(const auto& e) { return e.Constant ? e.Volume : e.Decay; }

void Clock_Length(auto& l) {
    if (!l.Halt && l.Value > 0) --l.Value;
}

// A write to a length counter's load register, resolved after the cycle's
// clock: when the clock changed the counter in that same cycle, the reload is
// dropped. A halt written then takes effect after the clock too.
void Apply_Length_Write(auto& l) {
    if (l.Reload) {
        if (l.Enabled && l.Value == l.Before_Reload) l.Value = l.Reload;
        l.Reload = 0;
    }
    l.Halt = l.New_Halt;
}

void Load_Length(auto& l, uint8_t value) {
    if (!l.Enabled) return;  // a disabled channel ignores loads
    l.Reload = Length_Table[value >> 3];
    l.Before_Reload = l.Value;
}

int Sweep_Target(uint16_t period, uint8_t shift, bool negate, uint8_t ones_complement) {
    const int change = period >> shift;
    return negate ? int(period) - change - ones_complement : int(period) + change;
}

}  // namespace

Apu::Apu() {
    pulse_[0].Ones_Complement = 1;
    Reset(true);
}

void Apu::Set_Region(Region region) {
    region_ = region;
    tables_ = region == Region::Pal ? 1 : 0;
    if (cpu_hz_ != Cpu_Hz_Of(region)) {
        cpu_hz_ = Cpu_Hz_Of(region);
        sound_.Set_Rate(sound_.Rate(), cpu_hz_);
    }
}

void Apu::Reset(bool power_on) {
    if (power_on) {
        // What was played up to here is finished first; then the output
        // stage starts from silence, as in a new unit.
        Advance(cycle_);
        std::fill(std::begin(level_), std::end(level_), uint8_t(0));
        expansion_level_ = 0;
        last_mix_ = 0;
        sound_.Restart();
        const bool synthesis = synthesis_;
        const uint8_t mask = channel_mask_;
        pulse_[0] = Pulse{};
        pulse_[1] = Pulse{};
        pulse_[0].Ones_Complement = 1;
        triangle_ = Triangle{};
        noise_ = Noise{};
        noise_.Period = Noise_Periods[tables_][0];
        dmc_ = Dmc{};
        dmc_.Period = Dmc_Rates[tables_][0];
        // The output clock comes on get cycles (even counts), so a reload's
        // DMA, asked for by it, first tries to halt on the put after it.
        dmc_.Timer = uint16_t(dmc_.Period - 1);
        five_step_ = irq_inhibit_ = frame_irq_ = false;
        frame_position_ = 0;
        frame_step_ = 0;
        frame_next_ = Frame_Steps[tables_][0][0].Cycle;
        last_4017_ = 0;
        dmc_dma_request_ = dmc_dma_abort_ = dmc_refetch_ = false;
        dmc_dma_address_ = 0;
        dmc_stop_cycle_ = No_Cycle;
        cycle_ = synced_ = 0;  // counts with the console's cycles from here
        synthesis_ = synthesis;
        channel_mask_ = mask;
    }
    // Both: the channels are silenced as by $4015 = 0, the frame IRQ flag is
    // cleared, and the frame counter restarts as if $4017 were written with
    // its last value ($00 at power-up) 10 cycles before the first
    // instruction: the frame flag first shows 29820 or 29821 cycles into the
    // program, as the documented delay of 9 to 12 cycles has it. The
    // console's reset sequence takes the 7 cycles after this call, so that
    // write falls on cycle - 3: on an APU cycle (odd) its restart ended
    // cycle - 1 and is done now, on the other parity it ends this cycle.
    Write(0x4015, 0);
    frame_irq_ = false;
    Frame_Counter_Write(last_4017_);
    if (cycle_ & 1) {
        frame_reset_at_ = cycle_;
    } else {
        frame_reset_at_ = No_Cycle;
        Frame_Counter_Restart();
    }
    if (!power_on) {
        // The reset button leaves the DMC's level with its low bit only and
        // the triangle's sequencer at its first step (output 15).
        dmc_.Level &= 1;
        triangle_.Step = 0;
    }
    Update_Irq();
    output_dirty_ = All_Channels;
}

void Apu::Frame_Counter_Write(uint8_t value) {
    last_4017_ = pending_4017_ = value;
    irq_inhibit_ = (value & 0x40) != 0;
    if (irq_inhibit_) frame_irq_ = false;  // at once, not after the delay
    Update_Irq();
    // A write made on an APU cycle (odd cycles here) takes effect on the 3rd
    // cycle after it, one made between APU cycles on the 4th: the restart
    // runs at the end of cycle +2 or +3, so an access on +3 or +4 is the first
    // to see it. Either way the restart falls on an APU cycle.
    frame_reset_at_ = cycle_ + ((cycle_ & 1) ? 2 : 3);
}

void Apu::Quarter_Frame() {
    ++quarter_frames_;
    Clock_Envelope(pulse_[0].Envelope);
    Clock_Envelope(pulse_[1].Envelope);
    Clock_Envelope(noise_.Envelope);
    Triangle& t = triangle_;
    if (t.Linear_Reload_Flag)
        t.Linear = t.Linear_Reload;
    else if (t.Linear > 0)
        --t.Linear;
    if (!t.Control) t.Linear_Reload_Flag = false;
    output_dirty_ |= Pulse1_Bit | Pulse2_Bit | Noise_Bit;
}

void Apu::Half_Frame() {
    ++half_frames_;
    Clock_Length(pulse_[0].Length);
    Clock_Length(pulse_[1].Length);
    Clock_Length(triangle_.Length);
    Clock_Length(noise_.Length);
    Clock_Sweep(pulse_[0]);
    Clock_Sweep(pulse_[1]);
    output_dirty_ |= Pulse1_Bit | Pulse2_Bit | Noise_Bit;
}

void Apu::Clock_Sweep(Pulse& p) {
    const int target = Sweep_Target(p.Period, p.Sweep_Shift, p.Sweep_Negate, p.Ones_Complement);
    const bool muting = p.Period < 8 || target > 0x7FF;
    if (p.Sweep_Divider == 0 && p.Sweep_Enabled && p.Sweep_Shift != 0 && !muting)
        p.Period = uint16_t(target < 0 ? 0 : target);
    if (p.Sweep_Divider == 0 || p.Sweep_Reload) {
        p.Sweep_Divider = p.Sweep_Period;
        p.Sweep_Reload = false;
    } else {
        --p.Sweep_Divider;
    }
}

void Apu::Apply_Length_Writes() {
    Apply_Length_Write(pulse_[0].Length);
    Apply_Length_Write(pulse_[1].Length);
    Apply_Length_Write(triangle_.Length);
    Apply_Length_Write(noise_.Length);
}

inline void Apu::Clock_Pulse_Timer(Pulse& p) {
    if (p.Timer == 0) {
        p.Timer = p.Period;
        const uint8_t before = Duty_Table[p.Duty][p.Step];
        p.Step = (p.Step - 1) & 7;
        // Only a change of the duty bit changes the level the mixer sees.
        if (Duty_Table[p.Duty][p.Step] != before) output_dirty_ |= &p == &pulse_[0] ? Pulse1_Bit : Pulse2_Bit;
    } else {
        --p.Timer;
    }
}

void Apu::Dmc_Restart() {
    dmc_.Address = dmc_.Start_Address;
    dmc_.Bytes_Remaining = dmc_.Start_Length;
}

void Apu::Dmc_Request_If_Empty() {
    if (dmc_dma_abort_) dmc_dma_request_ = dmc_dma_abort_ = false;  // a real fetch replaces a dropped one
    if (!dmc_.Buffer_Full && dmc_.Bytes_Remaining > 0 && !dmc_dma_request_) {
        dmc_dma_request_ = true;
        dmc_dma_address_ = dmc_.Address;
    }
}

void Apu::Dmc_Output_Clock() {
    Dmc& d = dmc_;
    if (!d.Silence) {
        if (d.Shifter & 1) {
            if (d.Level <= 125) d.Level += 2;
        } else if (d.Level >= 2) {
            d.Level -= 2;
        }
        output_dirty_ |= Dmc_Bit;
    }
    d.Shifter >>= 1;
    if (--d.Bits_Remaining == 0) {
        // A new output cycle: it takes the buffer's byte, and the emptied
        // buffer asks for the next one at once (the reload fetch).
        d.Bits_Remaining = 8;
        if (d.Buffer_Full) {
            d.Silence = false;
            d.Shifter = d.Buffer;
            d.Buffer_Full = false;
            Dmc_Request_If_Empty();
            if (d.Bytes_Remaining == 0) [[unlikely]]
                Dmc_Stopped_Reload();
        } else {
            d.Silence = true;
        }
    }
}

// The buffer emptied with the sample stopped. A stop in the APU cycle
// before this one still starts the reload's DMA, which is dropped after its
// halt cycle. A stop by the fetch of the last byte in this very cycle
// (RP2A03H and late G) fetches that byte again, uncounted.
void Apu::Dmc_Stopped_Reload() {
    if (dmc_stop_cycle_ == No_Cycle || dmc_dma_request_) return;
    const uint64_t since = cycle_ - dmc_stop_cycle_;
    if (since == 0 && dmc_stop_by_fetch_) {
        dmc_dma_request_ = true;
        dmc_refetch_ = true;
        dmc_dma_address_ = dmc_.Address == 0x8000 ? 0xFFFF : uint16_t(dmc_.Address - 1);
    } else if (since == 1 || since == 2) {
        dmc_dma_request_ = true;
        dmc_dma_abort_ = true;
        dmc_abort_cycle_ = cycle_ + 1;  // the halt must come on the next cycle
    }
}

void Apu::Dmc_Dma_Complete(uint8_t value) {
    dmc_dma_request_ = false;
    Dmc& d = dmc_;
    if (dmc_refetch_) {
        dmc_refetch_ = false;
        d.Buffer = value;
        d.Buffer_Full = true;
        return;
    }
    if (d.Bytes_Remaining == 0) return;
    d.Buffer = value;
    d.Buffer_Full = true;
    d.Address = d.Address == 0xFFFF ? 0x8000 : uint16_t(d.Address + 1);
    if (--d.Bytes_Remaining == 0) {
        if (d.Loop) {
            Dmc_Restart();
        } else {
            dmc_stop_cycle_ = cycle_;
            dmc_stop_by_fetch_ = true;
            if (d.Irq_Enabled) {
                d.Irq_Flag = true;
                Update_Irq();
            }
        }
    }
}

// The restart after a $4017 write; in the 5-step mode it also clocks both
// signals at once.
void Apu::Frame_Counter_Restart() {
    five_step_ = (pending_4017_ & 0x80) != 0;
    frame_position_ = 0;
    frame_step_ = 0;
    if (five_step_) {
        Quarter_Frame();
        Half_Frame();
    }
    frame_next_ = Frame_Steps[tables_][five_step_][0].Cycle;
}

// The frame counter's restart after a $4017 write, or one of its steps.
void Apu::Frame_Counter_Event() {
    if (cycle_ == frame_reset_at_) {
        frame_reset_at_ = No_Cycle;
        Frame_Counter_Restart();
    } else {
        const uint8_t signals = Frame_Steps[tables_][five_step_][frame_step_].Signals;
        if (signals & Quarter) Quarter_Frame();
        if (signals & Half) Half_Frame();
        if ((signals & Frame_Irq) && !irq_inhibit_) {
            frame_irq_ = true;
            Update_Irq();
        }
        if (signals & Wrap) {
            frame_position_ = 0;
            frame_step_ = 0;
        } else {
            ++frame_step_;
        }
    }
    frame_next_ = Frame_Steps[tables_][five_step_][frame_step_].Cycle;
}

// ---- Scheduling ---------------------------------------------------------------------
// Cpu_Cycle only counts; the units are brought up to date when something
// happens: a frame-counter step or restart, a DMC output clock or fetch, a
// register write, or (with synthesis on) a channel whose timer fires while it
// can be heard. Between those cycles nothing the CPU or the mixer can see
// changes, so the timers are advanced there in one go (Advance) and every
// cycle that matters runs the full per-cycle rules (Run_Cycle).

namespace {

// The noise shift register after `steps` clocks. Each clock shifts right
// and feeds bit 0 XOR bit 1 (bit 6 in short mode) in at bit 14, so the bits
// fed in by the next 14 (9) clocks are all known from the register as it is:
// that many clocks are one shift and one XOR.
uint16_t Noise_Steps(uint16_t shift, bool short_mode, uint64_t steps) {
    const int tap = short_mode ? 6 : 1;
    const int chunk = 15 - tap;
    for (; steps >= uint64_t(chunk); steps -= uint64_t(chunk)) {
        const unsigned fed = (shift ^ (shift >> tap)) & ((1u << chunk) - 1);
        shift = uint16_t((shift >> chunk) | (fed << (15 - chunk)));
    }
    for (; steps > 0; --steps) {
        const uint16_t feedback = (shift ^ (shift >> tap)) & 1;
        shift = uint16_t((shift >> 1) | (feedback << 14));
    }
    return shift;
}

// APU cycles (odd CPU cycles here) among the cycles from..to-1.
uint64_t Odd_Cycles(uint64_t from, uint64_t to) { return to / 2 - from / 2; }

}  // namespace

void Apu::Advance(uint64_t to) {
    const uint64_t from = synced_;
    if (expansion_) {
        if (to > from && Expansion_Heard())
            Draw_Expansion(from, to);
        else
            expansion_->Run_To(to);
    }
    if (to <= from) return;
    const uint64_t cycles = to - from;
    synced_ = to;
    frame_position_ += uint32_t(cycles);
    const uint64_t apu_cycles = Odd_Cycles(from, to);
    for (Pulse& p : pulse_) {
        const uint64_t steps = apu_tables::Run_Divider(p.Timer, p.Period, apu_cycles);
        p.Step = uint8_t((p.Step - steps) & 7);
    }
    Noise& n = noise_;
    const uint16_t noise_timer = n.Timer;
    const uint64_t noise_steps = apu_tables::Run_Divider(n.Timer, uint16_t(n.Period - 1), apu_cycles);
    Triangle& t = triangle_;
    const uint16_t triangle_timer = t.Timer;
    const uint64_t triangle_firings = apu_tables::Run_Divider(t.Timer, t.Period, cycles);
    const bool triangle_steps = t.Length.Value && t.Linear && t.Period >= 2;
    const bool noise_drawn = synthesis_ && noise_steps && n.Length.Value && (channel_mask_ & Noise_Bit);
    const bool triangle_drawn = synthesis_ && triangle_firings && triangle_steps && (channel_mask_ & Triangle_Bit);
    uint64_t heard_until = from;  // the sound is clocked up to here
    if (noise_drawn || triangle_drawn) {
        // A heard noise or triangle changes its level so often that its
        // changes are drawn here rather than as events: each firing's new
        // level at the cycle it fires, in cycle order, the two of one cycle
        // as one change, as Run_Cycle and Update_Output would have it.
        uint64_t noise_left = noise_drawn ? noise_steps : 0;
        uint64_t noise_at = noise_drawn ? (from | 1) + 2 * uint64_t(noise_timer) : No_Cycle;
        uint64_t triangle_left = triangle_drawn ? triangle_firings : 0;
        uint64_t triangle_at = triangle_drawn ? from + triangle_timer : No_Cycle;
        const uint64_t noise_gap = 2 * uint64_t(n.Period), triangle_gap = uint64_t(t.Period) + 1;
        const int tap = n.Short_Mode ? 6 : 1;
        const uint8_t volume = Envelope_Output(n.Envelope);
        while (noise_left | triangle_left) {
            const uint64_t at = noise_at < triangle_at ? noise_at : triangle_at;
            bool changed = false;
            if (noise_at == at) {
                const uint16_t before = n.Shift;
                n.Shift = uint16_t((before >> 1) | (((before ^ (before >> tap)) & 1) << 14));
                if ((n.Shift ^ before) & 1) {
                    level_[3] = (n.Shift & 1) ? 0 : volume;
                    changed = true;
                }
                noise_at = --noise_left ? at + noise_gap : No_Cycle;
            }
            if (triangle_at == at) {
                t.Step = uint8_t((t.Step + 1) & 31);
                const uint8_t level = Triangle_Sequence[t.Step];
                if (level != level_[2]) {
                    level_[2] = level;
                    changed = true;
                }
                triangle_at = --triangle_left ? at + triangle_gap : No_Cycle;
            }
            if (!changed) continue;
            sound_.Clock(at - heard_until);
            heard_until = at;
            const float mix = Pulse_Mix[level_[0] + level_[1]] + Tnd_Out(level_[2], level_[3], level_[4]) +
                              expansion_level_;
            if (mix != last_mix_) {
                sound_.Add_Delta(mix - last_mix_);
                last_mix_ = mix;
            }
        }
    }
    if (!noise_drawn) n.Shift = Noise_Steps(n.Shift, n.Short_Mode, noise_steps);
    if (!triangle_drawn && triangle_steps) t.Step = uint8_t((t.Step + triangle_firings) & 31);
    Dmc& d = dmc_;
    if (cycles < d.Timer) {
        d.Timer = uint16_t(d.Timer - cycles);
    } else {
        // Only an idle DMC's output clocks come between events (Dmc_Idle):
        // they count its bits and shift an unheard shifter, nothing more.
        const uint64_t rest = cycles - d.Timer;
        const uint64_t clocks = 1 + rest / d.Period;
        d.Timer = uint16_t(d.Period - rest % d.Period);
        d.Shifter = clocks >= 8 ? 0 : uint8_t(d.Shifter >> clocks);
        d.Bits_Remaining = uint8_t(8 - (8 - d.Bits_Remaining + clocks) % 8);
    }
    if (synthesis_) sound_.Clock(to - heard_until);
}

// A heard chip's changes are drawn here rather than as events, as the
// noise's are: its output adds linearly to the mix, so each change is a step
// of its own, put where it falls whatever the other channels do meanwhile.
// The mix is worked out as Update_Output has it, with the levels as they
// stand, so the last mix stays what the units give (a loaded state sounds
// on as saved).
void Apu::Draw_Expansion(uint64_t from, uint64_t to) {
    for (uint64_t at; (at = expansion_->Next_Change()) < to;) {
        expansion_->Run_To(at + 1);
        const float level = expansion_->Output();
        if (level == expansion_level_) continue;
        expansion_level_ = level;
        const float mix =
            Pulse_Mix[level_[0] + level_[1]] + Tnd_Out(level_[2], level_[3], level_[4]) + expansion_level_;
        sound_.Add_Delta_After(at - from, mix - last_mix_);
        last_mix_ = mix;
    }
    expansion_->Run_To(to);
}

void Apu::Schedule() {
    const uint64_t s = synced_;
    uint64_t next = s + Max_Event_Gap;
    auto take = [&next](uint64_t c) { next = c < next ? c : next; };
    take(s + (frame_next_ - frame_position_) - 1);
    take(frame_reset_at_);
    take(dmc_.Load_At);
    if (!Dmc_Idle()) take(s + dmc_.Timer - 1);
    if (every_cycle_events_) {
        next_event_ = s;
        return;
    }
    if (synthesis_) {
        // With sound on, each timer firing of a channel that can be heard and
        // that changes its level: the k-th firing from now comes after the
        // timer's count, then every period + 1 APU cycles (odd CPU cycles).
        const uint64_t first_odd = s | 1;
        for (const Pulse& p : pulse_)
            if (p.Length.Value && p.Period >= 8) {
                const uint64_t k = Firings_To_Duty_Change[p.Duty & 3][p.Step & 7];
                take(first_odd + 2 * (uint64_t(p.Timer) + (k - 1) * (uint64_t(p.Period) + 1)));
            }
        // The noise, the triangle and the cartridge's chip need no events:
        // Advance draws their changes. With a chip attached the triangle
        // still stops the clock, so that the chip's steps, drawn with the
        // other levels as they stand, see each triangle step where it falls.
        const Triangle& t = triangle_;
        if (expansion_ && t.Length.Value && t.Linear && t.Period >= 2) take(s + t.Timer);
    }
    next_event_ = next;
}

void Apu::Run_Event() {
    Advance(cycle_);
    Run_Cycle();
    synced_ = cycle_ + 1;
    Schedule();
}

// One cycle with every rule of the hardware: the cycle `cycle_`.
void Apu::Run_Cycle() {
    // Frame counter: a $4017 write restarts it 3 or 4 cycles after the
    // write (see Frame_Counter_Write); its steps come at the table's cycles.
    if (++frame_position_ == frame_next_ || cycle_ == frame_reset_at_) [[unlikely]]
        Frame_Counter_Event();
    if (length_writes_) {
        length_writes_ = false;
        Apply_Length_Writes();
    }

    // Pulse and noise timers run on APU cycles (every other CPU cycle).
    if (cycle_ & 1) {
        Clock_Pulse_Timer(pulse_[0]);
        Clock_Pulse_Timer(pulse_[1]);
        Noise& n = noise_;
        if (n.Timer == 0) {
            n.Timer = n.Period - 1;
            const uint16_t feedback = (n.Shift ^ (n.Shift >> (n.Short_Mode ? 6 : 1))) & 1;
            const uint16_t before = n.Shift;
            n.Shift = uint16_t((n.Shift >> 1) | (feedback << 14));
            if ((n.Shift ^ before) & 1) output_dirty_ |= Noise_Bit;  // bit 0 gates the output
        } else {
            --n.Timer;
        }
    }

    // Triangle: every CPU cycle. Periods under 2 would be ultrasonic: the
    // sequencer holds still there instead of clicking.
    Triangle& t = triangle_;
    if (t.Timer == 0) {
        t.Timer = t.Period;
        if (t.Length.Value && t.Linear && t.Period >= 2) {
            t.Step = (t.Step + 1) & 31;
            output_dirty_ |= Triangle_Bit;
        }
    } else {
        --t.Timer;
    }

    // DMC: its timer counts CPU cycles at the selected rate.
    if (--dmc_.Timer == 0) {
        dmc_.Timer = dmc_.Period;
        Dmc_Output_Clock();
    }
    if (dmc_.Load_At == cycle_) {
        dmc_.Load_At = No_Cycle;
        Dmc_Request_If_Empty();
    }

    // The cartridge's chip: its clock of this cycle, after any write in it.
    if (expansion_) {
        expansion_->Run_To(cycle_ + 1);
        if (Expansion_Heard()) output_dirty_ |= Expansion_Bit;
    }

    if (synthesis_) {
        if (output_dirty_) Update_Output();
        sound_.Clock(1);
    }
}

uint8_t Apu::Pulse_Output(const Pulse& p) const {
    if (p.Length.Value == 0 || p.Period < 8) return 0;
    if (Sweep_Target(p.Period, p.Sweep_Shift, p.Sweep_Negate, p.Ones_Complement) > 0x7FF) return 0;
    if (!Duty_Table[p.Duty][p.Step]) return 0;
    return Envelope_Output(p.Envelope);
}

void Apu::Update_Output() {
    // Only the channels marked since the last time are looked at again.
    const uint8_t dirty = output_dirty_ & channel_mask_;
    if (dirty & Pulse1_Bit) level_[0] = Pulse_Output(pulse_[0]);
    if (dirty & Pulse2_Bit) level_[1] = Pulse_Output(pulse_[1]);
    // The triangle holds its step when silenced, so its level stays put.
    if (dirty & Triangle_Bit) level_[2] = Triangle_Sequence[triangle_.Step];
    if (dirty & Noise_Bit)
        level_[3] = (!(noise_.Shift & 1) && noise_.Length.Value) ? Envelope_Output(noise_.Envelope) : 0;
    if (dirty & Dmc_Bit) level_[4] = dmc_.Level;
    // The chips' DACs are linear and summed with the 2A03's output.
    if (dirty & Expansion_Bit) expansion_level_ = expansion_ ? expansion_->Output() : 0;
    output_dirty_ = 0;
    const float mix =
        Pulse_Mix[level_[0] + level_[1]] + Tnd_Out(level_[2], level_[3], level_[4]) + expansion_level_;
    if (mix != last_mix_) {
        sound_.Add_Delta(mix - last_mix_);
        last_mix_ = mix;
    }
}

void Apu::Write(uint16_t address, uint8_t value) {
    // The cycles before this one are settled first; this one then runs in
    // full (length loads and halts settle after its clocks).
    Advance(cycle_);
    next_event_ = cycle_;
    // The channel the register belongs to; $4015 touches them all.
    output_dirty_ |= address == 0x4015 ? All_Channels : address < 0x4014 ? uint8_t(1u << ((address >> 2) & 7)) : 0;
    // Length loads and halt bits are settled after this cycle's clocks.
    length_writes_ = true;
    switch (address) {
    case 0x4000:
    case 0x4004: {
        Pulse& p = pulse_[(address >> 2) & 1];
        p.Duty = value >> 6;
        p.Length.New_Halt = p.Envelope.Loop = (value & 0x20) != 0;
        p.Envelope.Constant = (value & 0x10) != 0;
        p.Envelope.Volume = value & 0x0F;
        break;
    }
    case 0x4001:
    case 0x4005: {
        Pulse& p = pulse_[(address >> 2) & 1];
        p.Sweep_Enabled = (value & 0x80) != 0;
        p.Sweep_Period = (value >> 4) & 7;
        p.Sweep_Negate = (value & 0x08) != 0;
        p.Sweep_Shift = value & 7;
        p.Sweep_Reload = true;
        break;
    }
    case 0x4002:
    case 0x4006: {
        Pulse& p = pulse_[(address >> 2) & 1];
        p.Period = uint16_t((p.Period & 0x700) | value);
        break;
    }
    case 0x4003:
    case 0x4007: {
        Pulse& p = pulse_[(address >> 2) & 1];
        p.Period = uint16_t((p.Period & 0xFF) | ((value & 7) << 8));
        Load_Length(p.Length, value);
        p.Envelope.Start = true;
        p.Step = 0;  // the sequencer restarts; the timer's count goes on
        break;
    }
    case 0x4008:
        triangle_.Control = triangle_.Length.New_Halt = (value & 0x80) != 0;
        triangle_.Linear_Reload = value & 0x7F;
        break;
    case 0x400A:
        triangle_.Period = uint16_t((triangle_.Period & 0x700) | value);
        break;
    case 0x400B:
        triangle_.Period = uint16_t((triangle_.Period & 0xFF) | ((value & 7) << 8));
        Load_Length(triangle_.Length, value);
        triangle_.Linear_Reload_Flag = true;
        break;
    case 0x400C:
        noise_.Length.New_Halt = noise_.Envelope.Loop = (value & 0x20) != 0;
        noise_.Envelope.Constant = (value & 0x10) != 0;
        noise_.Envelope.Volume = value & 0x0F;
        break;
    case 0x400E:
        noise_.Short_Mode = (value & 0x80) != 0;
        noise_.Period = Noise_Periods[tables_][value & 0x0F];
        break;
    case 0x400F:
        Load_Length(noise_.Length, value);
        noise_.Envelope.Start = true;
        break;
    case 0x4010:
        dmc_.Irq_Enabled = (value & 0x80) != 0;
        dmc_.Loop = (value & 0x40) != 0;
        dmc_.Period = Dmc_Rates[tables_][value & 0x0F];
        if (!dmc_.Irq_Enabled) dmc_.Irq_Flag = false;
        Update_Irq();
        break;
    case 0x4011:
        dmc_.Level = value & 0x7F;
        break;
    case 0x4012:
        dmc_.Start_Address = uint16_t(0xC000 + value * 64);
        break;
    case 0x4013:
        dmc_.Start_Length = uint16_t(value * 16 + 1);
        break;
    case 0x4015: {
        Length_Counter_Unit* lengths[4] = {&pulse_[0].Length, &pulse_[1].Length, &triangle_.Length,
                                           &noise_.Length};
        for (int i = 0; i < 4; ++i) {
            lengths[i]->Enabled = (value >> i) & 1;
            if (!lengths[i]->Enabled) {
                lengths[i]->Value = 0;
                lengths[i]->Reload = 0;
            }
        }
        dmc_.Irq_Flag = false;
        if (!(value & 0x10)) {
            if (dmc_.Bytes_Remaining) {
                dmc_stop_cycle_ = cycle_;
                dmc_stop_by_fetch_ = false;
            }
            dmc_.Bytes_Remaining = 0;
            dmc_.Load_At = No_Cycle;
            dmc_dma_request_ = dmc_dma_abort_ = dmc_refetch_ = false;
        } else {
            if (dmc_.Bytes_Remaining == 0) Dmc_Restart();
            // An empty buffer is filled at once: the fetch's first halt
            // attempt is the get cycle of the 2nd APU cycle after the write's,
            // the 3rd cycle after a write on a put (odd) cycle, the 4th after
            // one on a get (even) cycle. The console halts on the first read
            // that starts with the request up, so it is raised at the end of
            // cycle +2 or +3.
            if (!dmc_.Buffer_Full && dmc_.Bytes_Remaining > 0 && !dmc_dma_request_)
                dmc_.Load_At = cycle_ + ((cycle_ & 1) ? 2 : 3);
        }
        Update_Irq();
        break;
    }
    case 0x4017:
        Frame_Counter_Write(value);
        break;
    default:
        break;
    }
}

uint8_t Apu::Peek_Status() const {
    uint8_t s = 0;
    if (pulse_[0].Length.Value) s |= 0x01;
    if (pulse_[1].Length.Value) s |= 0x02;
    if (triangle_.Length.Value) s |= 0x04;
    if (noise_.Length.Value) s |= 0x08;
    if (dmc_.Bytes_Remaining) s |= 0x10;
    if (frame_irq_) s |= 0x40;
    if (dmc_.Irq_Flag) s |= 0x80;
    return s;
}

uint8_t Apu::Read_Status() {
    const uint8_t s = Peek_Status();
    // The read clears the frame flag; a step setting it in this same cycle
    // (Cpu_Cycle runs after the access) sets it again.
    frame_irq_ = false;
    Update_Irq();
    return s;
}

// A chip going away mid-run (its board replaced) is silent from here; its
// own code is gone already, so nothing of it is run.
Expansion_Sound::~Expansion_Sound() {
    if (!apu_ || apu_->expansion_ != this) return;
    apu_->expansion_ = nullptr;
    apu_->expansion_level_ = 0;
    apu_->output_dirty_ = Apu::All_Channels;
    apu_->next_event_ = apu_->cycle_;
}

void Expansion_Sound::Before_Write() {
    if (apu_) apu_->Expansion_Write();
}

void Apu::Attach_Expansion(Expansion_Sound* chip) {
    Advance(cycle_);  // the old chip's sound up to here stays as it was
    if (expansion_) expansion_->apu_ = nullptr;
    expansion_ = chip;
    if (chip) {
        chip->apu_ = this;
        chip->Synced = cycle_;
    }
    output_dirty_ = All_Channels;
    next_event_ = cycle_;
}

// Everything before this cycle is drawn with the chip as it was; the
// cycle itself runs in full, after the write, with the chip's new output.
void Apu::Expansion_Write() {
    Advance(cycle_);
    next_event_ = cycle_;
}

float Apu::Pulse_Level(int n) { return Pulse_Mix[size_t(std::clamp(n, 0, 30))]; }

size_t Apu::Read_Samples(int16_t* out, size_t max) {
    Advance(cycle_);
    return sound_.Read(out, max);
}

void Apu::Set_Synthesis(bool on) {
    Advance(cycle_);
    next_event_ = cycle_;
    synthesis_ = on;
    output_dirty_ = All_Channels;
}

void Apu::Set_Channel_Enabled(Apu_Channel channel, bool on) {
    const uint8_t bit = uint8_t(1u << unsigned(channel));
    channel_mask_ = on ? uint8_t(channel_mask_ | bit) : uint8_t(channel_mask_ & ~bit);
    // A channel turned off mixes as silence.
    if (!on && channel == Apu_Channel::Expansion)
        expansion_level_ = 0;
    else if (!on)
        level_[unsigned(channel)] = 0;
    output_dirty_ = All_Channels;
    Advance(cycle_);
    next_event_ = cycle_;  // mixed again on the next cycle
}

bool Apu::Channel_Enabled(Apu_Channel channel) const {
    return (channel_mask_ >> unsigned(channel)) & 1;
}

uint8_t Apu::Length_Counter(Apu_Channel channel) const {
    switch (channel) {
    case Apu_Channel::Pulse1: return pulse_[0].Length.Value;
    case Apu_Channel::Pulse2: return pulse_[1].Length.Value;
    case Apu_Channel::Triangle: return triangle_.Length.Value;
    case Apu_Channel::Noise: return noise_.Length.Value;
    case Apu_Channel::Dmc:
    case Apu_Channel::Expansion: return 0;
    }
    return 0;
}

uint8_t Apu::Envelope_Volume(Apu_Channel channel) const {
    switch (channel) {
    case Apu_Channel::Pulse1: return Envelope_Output(pulse_[0].Envelope);
    case Apu_Channel::Pulse2: return Envelope_Output(pulse_[1].Envelope);
    case Apu_Channel::Noise: return Envelope_Output(noise_.Envelope);
    default: return 0;
    }
}

void Apu::State(State_Io& io) {
    Units_State(io);
    // The mixer's last output and the output stage: the next step is drawn
    // from them, so a loaded run sounds as the saved one would have. (The
    // channels' levels are worked out again from the units on the next
    // cycle, with this console's channel switches.)
    io(last_mix_);
    sound_.State(io);
}

// Values the units could never hold (tables would be read past their ends,
// or a scheduled cycle would already be behind) mark a loaded state damaged.
// Every field that indexes a table, shifts a register or schedules a cycle,
// checked once the whole unit is read: a value the chip could never hold
// refuses the state (the console then puts the machine back as it was).
void Apu::Check_Loaded(State_Io& io) const {
    auto in = [](auto value, const auto& table) {
        for (auto entry : table)
            if (entry == value) return true;
        return false;
    };
    auto envelope = [&io](const Envelope_Unit& e) { io.Require(e.Volume < 16 && e.Divider < 16 && e.Decay < 16); };
    for (int i = 0; i < 2; ++i) {
        const Pulse& p = pulse_[i];
        envelope(p.Envelope);
        io.Require(p.Duty < 4 && p.Step < 8 && p.Period < 0x800 && p.Timer < 0x800);
        io.Require(p.Sweep_Period < 8 && p.Sweep_Shift < 8 && p.Sweep_Divider < 8 && p.Ones_Complement == (i == 0));
    }
    const Triangle& t = triangle_;
    io.Require(t.Step < 32 && t.Linear < 128 && t.Linear_Reload < 128 && t.Period < 0x800 && t.Timer < 0x800);
    const Noise& n = noise_;
    envelope(n.Envelope);
    io.Require(in(n.Period, Noise_Periods[tables_]) && n.Timer < Noise_Periods[tables_][15] && n.Shift != 0 && n.Shift < 0x8000);
    const Dmc& d = dmc_;
    io.Require(in(d.Period, Dmc_Rates[tables_]) && d.Timer >= 1 && d.Timer <= Dmc_Rates[tables_][0] && d.Level < 128);
    io.Require(d.Bits_Remaining >= 1 && d.Bits_Remaining <= 8 && d.Bytes_Remaining <= 4081 && d.Address >= 0x8000);
    io.Require(d.Load_At == No_Cycle || (d.Load_At >= cycle_ && d.Load_At <= cycle_ + 3));
    io.Require(frame_step_ < 6 && frame_next_ == Frame_Steps[tables_][five_step_][frame_step_].Cycle &&
               frame_position_ < frame_next_);
    io.Require(frame_reset_at_ == No_Cycle || (frame_reset_at_ >= cycle_ && frame_reset_at_ <= cycle_ + 3));
}

void Apu::Units_State(State_Io& io) {
    if (!io.Loading()) Advance(cycle_);
    // Field by field (no struct padding in the stream), in the units' order.
    auto length = [&io](Length_Counter_Unit& l) {
        io(l.Value), io(l.Halt), io(l.New_Halt), io(l.Reload), io(l.Before_Reload), io(l.Enabled);
    };
    auto envelope = [&io](Envelope_Unit& e) {
        io(e.Start), io(e.Loop), io(e.Constant), io(e.Volume), io(e.Divider), io(e.Decay);
    };
    for (Pulse& p : pulse_) {
        length(p.Length);
        envelope(p.Envelope);
        io(p.Duty), io(p.Step), io(p.Period), io(p.Timer);
        io(p.Sweep_Enabled), io(p.Sweep_Negate), io(p.Sweep_Reload);
        io(p.Sweep_Period), io(p.Sweep_Shift), io(p.Sweep_Divider), io(p.Ones_Complement);
    }
    Triangle& t = triangle_;
    length(t.Length);
    io(t.Control), io(t.Linear_Reload_Flag), io(t.Linear_Reload), io(t.Linear);
    io(t.Period), io(t.Timer), io(t.Step);
    Noise& n = noise_;
    length(n.Length);
    envelope(n.Envelope);
    io(n.Short_Mode), io(n.Period), io(n.Timer), io(n.Shift);
    Dmc& d = dmc_;
    io(d.Irq_Enabled), io(d.Loop), io(d.Period), io(d.Timer), io(d.Level);
    io(d.Start_Address), io(d.Start_Length), io(d.Address), io(d.Bytes_Remaining);
    io(d.Buffer), io(d.Buffer_Full), io(d.Shifter), io(d.Bits_Remaining), io(d.Silence);
    io(d.Irq_Flag), io(d.Load_At);
    io(five_step_);
    io(irq_inhibit_);
    io(frame_irq_);
    io(last_4017_);
    io(pending_4017_);
    io(frame_reset_at_);
    io(frame_position_);
    io(frame_step_);
    io(frame_next_);
    io(cycle_);
    io(length_writes_);
    io(irq_);
    io(dmc_dma_request_);
    io(dmc_dma_address_);
    if (io.Loading()) {
        Check_Loaded(io);
        output_dirty_ = All_Channels;
        synced_ = next_event_ = cycle_;
    }
}

}  // namespace nes
