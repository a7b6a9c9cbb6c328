// The 2A03's processor core: a 6502 without decimal arithmetic, stepped one
// bus cycle at a time. Every cycle is exactly one Bus::Read or Bus::Write (the
// bus advances the rest of the machine), so dummy reads, the double write of
// read-modify-write instructions and the stack cycles of BRK/IRQ/NMI/RTI/RTS/
// JSR all reach the bus as on the chip.
//
// It is a template over the bus so the console's bus (and a test's flat
// 64 KiB bus) inline into the instruction code. A Bus provides:
//   uint8_t Read(uint16_t address);    one read cycle
//   void Write(uint16_t address, uint8_t value);  one write cycle
//   bool Nmi_Line() const;             /NMI asserted (sampled for an edge)
//   bool Irq_Line() const;             /IRQ asserted (level)
//   uint8_t Lines() const;             optional: both at once, bit 0 /NMI,
//                                      bit 1 /IRQ
//   uint64_t Cpu_Cycles() const;       optional: cycles run so far, which
//                                      shows a DMA that halted the CPU
// The CPU owns only its registers and its interrupt-detection latches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "nes/state.h"

// The bus cycle's code is forced into each opcode's own function in
// optimised builds; unoptimised ones (the sanitiser build) leave it to the
// compiler, which would otherwise spend minutes on 256 huge bodies.
#if defined(__OPTIMIZE__)
#define VELNOR_FORCE_INLINE [[gnu::always_inline]] inline
#else
#define VELNOR_FORCE_INLINE inline
#endif

namespace nes {

// Addressing modes. Imp covers implied and accumulator forms.
enum class Mode : uint8_t { Imp, Imm, Zpg, Zpx, Zpy, Abs, Abx, Aby, Izx, Izy, Rel, Ind };
// Instruction length in bytes per mode.
inline constexpr uint8_t Mode_Length[] = {1, 2, 2, 2, 2, 3, 3, 3, 2, 2, 2, 3};

enum class Op : uint8_t {
    ADC, AND, ASL, BCC, BCS, BEQ, BIT, BMI, BNE, BPL, BRK, BVC, BVS, CLC,
    CLD, CLI, CLV, CMP, CPX, CPY, DEC, DEX, DEY, EOR, INC, INX, INY, JMP,
    JSR, LDA, LDX, LDY, LSR, NOP, ORA, PHA, PHP, PLA, PLP, ROL, ROR, RTI,
    RTS, SBC, SEC, SED, SEI, STA, STX, STY, TAX, TAY, TSX, TXA, TXS, TYA,
    // unofficial
    SLO, RLA, SRE, RRA, SAX, LAX, DCP, ISC, ANC, ALR, ARR, AXS, SHA, SHX,
    SHY, TAS, LAS, XAA, LXA, KIL,
};

inline constexpr const char* Op_Name[] = {
    "ADC", "AND", "ASL", "BCC", "BCS", "BEQ", "BIT", "BMI", "BNE", "BPL", "BRK", "BVC", "BVS", "CLC",
    "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DEC", "DEX", "DEY", "EOR", "INC", "INX", "INY", "JMP",
    "JSR", "LDA", "LDX", "LDY", "LSR", "NOP", "ORA", "PHA", "PHP", "PLA", "PLP", "ROL", "ROR", "RTI",
    "RTS", "SBC", "SEC", "SED", "SEI", "STA", "STX", "STY", "TAX", "TAY", "TSX", "TXA", "TXS", "TYA",
    "SLO", "RLA", "SRE", "RRA", "SAX", "LAX", "DCP", "ISC", "ANC", "ALR", "ARR", "AXS", "SHA", "SHX",
    "SHY", "TAS", "LAS", "XAA", "LXA", "KIL",
};

namespace opcode_grid {
using enum Op;
// The 6502 opcode matrix: row = high nibble, column = low nibble.
inline constexpr Op Ops[256] = {
//   0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F
    BRK, ORA, KIL, SLO, NOP, ORA, ASL, SLO, PHP, ORA, ASL, ANC, NOP, ORA, ASL, SLO,  // 0
    BPL, ORA, KIL, SLO, NOP, ORA, ASL, SLO, CLC, ORA, NOP, SLO, NOP, ORA, ASL, SLO,  // 1
    JSR, AND, KIL, RLA, BIT, AND, ROL, RLA, PLP, AND, ROL, ANC, BIT, AND, ROL, RLA,  // 2
    BMI, AND, KIL, RLA, NOP, AND, ROL, RLA, SEC, AND, NOP, RLA, NOP, AND, ROL, RLA,  // 3
    RTI, EOR, KIL, SRE, NOP, EOR, LSR, SRE, PHA, EOR, LSR, ALR, JMP, EOR, LSR, SRE,  // 4
    BVC, EOR, KIL, SRE, NOP, EOR, LSR, SRE, CLI, EOR, NOP, SRE, NOP, EOR, LSR, SRE,  // 5
    RTS, ADC, KIL, RRA, NOP, ADC, ROR, RRA, PLA, ADC, ROR, ARR, JMP, ADC, ROR, RRA,  // 6
    BVS, ADC, KIL, RRA, NOP, ADC, ROR, RRA, SEI, ADC, NOP, RRA, NOP, ADC, ROR, RRA,  // 7
    NOP, STA, NOP, SAX, STY, STA, STX, SAX, DEY, NOP, TXA, XAA, STY, STA, STX, SAX,  // 8
    BCC, STA, KIL, SHA, STY, STA, STX, SAX, TYA, STA, TXS, TAS, SHY, STA, SHX, SHA,  // 9
    LDY, LDA, LDX, LAX, LDY, LDA, LDX, LAX, TAY, LDA, TAX, LXA, LDY, LDA, LDX, LAX,  // A
    BCS, LDA, KIL, LAX, LDY, LDA, LDX, LAX, CLV, LDA, TSX, LAS, LDY, LDA, LDX, LAX,  // B
    CPY, CMP, NOP, DCP, CPY, CMP, DEC, DCP, INY, CMP, DEX, AXS, CPY, CMP, DEC, DCP,  // C
    BNE, CMP, KIL, DCP, NOP, CMP, DEC, DCP, CLD, CMP, NOP, DCP, NOP, CMP, DEC, DCP,  // D
    CPX, SBC, NOP, ISC, CPX, SBC, INC, ISC, INX, SBC, NOP, SBC, CPX, SBC, INC, ISC,  // E
    BEQ, SBC, KIL, ISC, NOP, SBC, INC, ISC, SED, SBC, NOP, ISC, NOP, SBC, INC, ISC,  // F
};
}  // namespace opcode_grid

namespace mode_grid {
using enum Mode;
// Addressing mode of each opcode, same layout.
inline constexpr Mode Modes[256] = {
//   0    1    2    3    4    5    6    7    8    9    A    B    C    D    E    F
    Imp, Izx, Imp, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Abs, Abs, Abs, Abs,  // 0
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpx, Zpx, Imp, Aby, Imp, Aby, Abx, Abx, Abx, Abx,  // 1
    Abs, Izx, Imp, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Abs, Abs, Abs, Abs,  // 2
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpx, Zpx, Imp, Aby, Imp, Aby, Abx, Abx, Abx, Abx,  // 3
    Imp, Izx, Imp, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Abs, Abs, Abs, Abs,  // 4
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpx, Zpx, Imp, Aby, Imp, Aby, Abx, Abx, Abx, Abx,  // 5
    Imp, Izx, Imp, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Ind, Abs, Abs, Abs,  // 6
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpx, Zpx, Imp, Aby, Imp, Aby, Abx, Abx, Abx, Abx,  // 7
    Imm, Izx, Imm, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Abs, Abs, Abs, Abs,  // 8
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpy, Zpy, Imp, Aby, Imp, Aby, Abx, Abx, Aby, Aby,  // 9
    Imm, Izx, Imm, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Abs, Abs, Abs, Abs,  // A
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpy, Zpy, Imp, Aby, Imp, Aby, Abx, Abx, Aby, Aby,  // B
    Imm, Izx, Imm, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Abs, Abs, Abs, Abs,  // C
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpx, Zpx, Imp, Aby, Imp, Aby, Abx, Abx, Abx, Abx,  // D
    Imm, Izx, Imm, Izx, Zpg, Zpg, Zpg, Zpg, Imp, Imm, Imp, Imm, Abs, Abs, Abs, Abs,  // E
    Rel, Izy, Imp, Izy, Zpx, Zpx, Zpx, Zpx, Imp, Aby, Imp, Aby, Abx, Abx, Abx, Abx,  // F
};
}  // namespace mode_grid

inline constexpr const Op* Opcode_Op = opcode_grid::Ops;
inline constexpr const Mode* Opcode_Mode = mode_grid::Modes;

// How an operation uses its operand address: that decides the dummy reads of
// the indexed modes (reads skip the fix-up read when no page is crossed).
enum class Access : uint8_t { None, Read, Write, Modify };

constexpr Access Op_Access(Op op) {
    switch (op) {
        case Op::STA: case Op::STX: case Op::STY: case Op::SAX:
        case Op::SHA: case Op::SHX: case Op::SHY: case Op::TAS:
            return Access::Write;
        case Op::ASL: case Op::LSR: case Op::ROL: case Op::ROR: case Op::INC: case Op::DEC:
        case Op::SLO: case Op::RLA: case Op::SRE: case Op::RRA: case Op::DCP: case Op::ISC:
            return Access::Modify;
        case Op::ADC: case Op::AND: case Op::BIT: case Op::CMP: case Op::CPX: case Op::CPY:
        case Op::EOR: case Op::LDA: case Op::LDX: case Op::LDY: case Op::ORA: case Op::SBC:
        case Op::LAX: case Op::ANC: case Op::ALR: case Op::ARR: case Op::AXS: case Op::LAS:
        case Op::XAA: case Op::LXA: case Op::NOP:
            return Access::Read;
        default:
            return Access::None;
    }
}

// Opcodes outside the 151 documented ones (traces mark them with '*').
constexpr bool Unofficial_Opcode(uint8_t opcode) {
    const Op op = Opcode_Op[opcode];
    if (op == Op::NOP) return opcode != 0xEA;
    if (op == Op::SBC) return opcode == 0xEB;
    return op >= Op::SLO;
}

static_assert(Opcode_Op[0xEA] == Op::NOP && Opcode_Mode[0x6C] == Mode::Ind && Opcode_Mode[0xB6] == Mode::Zpy);
static_assert([] {
    int kil = 0, official = 0;
    for (int i = 0; i < 256; ++i) {
        kil += Opcode_Op[i] == Op::KIL;
        official += !Unofficial_Opcode(uint8_t(i));
    }
    return kil == 12 && official == 151;
}());

// Status register bits.
enum : uint8_t {
    Flag_C = 0x01, Flag_Z = 0x02, Flag_I = 0x04, Flag_D = 0x08,
    Flag_B = 0x10, Flag_U = 0x20, Flag_V = 0x40, Flag_N = 0x80,
};

template <class Bus>
class Cpu {
public:
    explicit Cpu(Bus& bus) : bus_(bus) {}

    // Registers. P keeps bit 5 set and bit 4 clear: those two exist only in
    // the copies pushed on the stack.
    uint16_t Pc = 0;
    uint8_t A = 0, X = 0, Y = 0, S = 0, P = Flag_U | Flag_I;

    bool Halted = false;
    uint8_t Halt_Opcode = 0;
    uint16_t Halt_Address = 0;

    // Switching on: registers cleared, then the 7-cycle reset sequence, which
    // leaves S = $FD and P = $24 as the conventional logs show.
    void Power_On() {
        A = X = Y = 0;
        S = 0;
        P = Flag_U | Flag_I;
        Clear_Interrupt_State();
        Reset_Sequence();
    }

    // The reset button: RAM and A/X/Y kept, S drops by 3, I set.
    void Reset() {
        Clear_Interrupt_State();
        Reset_Sequence();
    }

    // One instruction, or one interrupt sequence when one was pending at the
    // end of the previous instruction.
    void Step() {
        if (Halted) return;
        if (take_nmi_prev_ || take_irq_prev_) {
            Interrupt_Sequence(false);
            return;
        }
        Execute();
    }

    // Steps until `stop()` holds after one, or the CPU halts: Step's loop
    // for a bus nobody looks at between instructions. `stop()` is looked at
    // only after a Look_Again (the bus calls it where the answer may change).
    template <class Stop>
    void Run(Stop stop) {
        for (;;) {
            if (attention_) [[unlikely]] {
                if (stop()) return;
                attention_ = Halted | take_nmi_prev_ | take_irq_prev_;
                if (Halted) return;
                if (take_nmi_prev_ | take_irq_prev_) {
                    Interrupt_Sequence(false);
                    continue;
                }
            }
            Execute();
        }
    }
    void Look_Again() { attention_ = true; }

    // True when the next Step will enter the interrupt sequence.
    bool Interrupt_Pending() const { return take_nmi_prev_ || take_irq_prev_; }
    // Nothing latched: no NMI edge waiting, no IRQ being acted on.
    bool Interrupts_Idle() const { return !(nmi_detected_ | take_nmi_prev_ | irq_run_ | take_irq_prev_); }

    std::string Halt_Message() const;

    void State(State_Io& io) {
        io(Pc); io(A); io(X); io(Y); io(S); io(P);
        io(Halted); io(Halt_Opcode); io(Halt_Address);
        io(nmi_line_prev_); io(nmi_detected_); io(take_nmi_prev_);
        io(irq_run_); io(take_irq_prev_);
        quiet_lines_ = masked_lines_ = Not_Quiet;
        attention_ = true;
    }

private:
    Bus& bus_;

    // Interrupt detection, sampled at the end of every cycle. The CPU acts on
    // what was latched one cycle before its last cycle, so an interrupt that
    // arrives on an instruction's last cycle waits for the next instruction.
    bool nmi_line_prev_ = false;  // /NMI level seen at the end of the last cycle
    bool nmi_detected_ = false;   // an edge was seen and not yet serviced
    bool take_nmi_prev_ = false;  // nmi_detected_ as of the cycle before
    bool irq_run_ = false;        // IRQ asserted and I clear, this cycle
    bool take_irq_prev_ = false;  // irq_run_ as of the cycle before

    void Clear_Interrupt_State() {
        nmi_detected_ = take_nmi_prev_ = irq_run_ = take_irq_prev_ = false;
        nmi_line_prev_ = bus_.Nmi_Line();
        quiet_lines_ = masked_lines_ = Not_Quiet;
    }

    VELNOR_FORCE_INLINE uint8_t Bus_Lines() const {
        if constexpr (requires(const Bus& b) { b.Lines(); })
            return bus_.Lines();
        else
            return uint8_t(bus_.Nmi_Line() | bus_.Irq_Line() << 1);
    }

    // End of a cycle (φ2): the edge and level detectors look at the lines,
    // and what they held is what the CPU acts on if this is its last cycle.
    // Once a poll leaves nothing latched, the next one with the same lines
    // changes nothing while /IRQ is not asserted (quiet_lines_ holds those
    // lines), or while the I flag masks it (masked_lines_); so while the
    // lines stay so the polls are passed over.
    VELNOR_FORCE_INLINE bool Poll_Changes(uint8_t lines) const {
        return lines != quiet_lines_ && (lines != masked_lines_ || !(P & Flag_I));
    }
    VELNOR_FORCE_INLINE void Poll() {
        if (Poll_Changes(Bus_Lines())) [[unlikely]]
            Full_Poll();
    }
    [[gnu::noinline]] void Full_Poll() {
        take_nmi_prev_ = nmi_detected_;
        take_irq_prev_ = irq_run_;
        Detect();
        attention_ |= take_nmi_prev_ | take_irq_prev_;
        const bool idle = !(nmi_detected_ | take_nmi_prev_ | irq_run_ | take_irq_prev_);
        const uint8_t lines = Bus_Lines();
        quiet_lines_ = idle && !(lines & 2) ? lines : Not_Quiet;
        masked_lines_ = idle && (P & Flag_I) ? lines : Not_Quiet;
    }
    // The detectors alone: a cycle that does not poll keeps what was polled.
    VELNOR_FORCE_INLINE void Detect() {
        const bool nmi = bus_.Nmi_Line();
        if (nmi && !nmi_line_prev_) nmi_detected_ = true;
        nmi_line_prev_ = nmi;
        irq_run_ = bus_.Irq_Line() && !(P & Flag_I);
    }

    VELNOR_FORCE_INLINE uint8_t Read(uint16_t address) {
        const uint8_t value = bus_.Read(address);
        Poll();
        return value;
    }
    VELNOR_FORCE_INLINE void Write(uint16_t address, uint8_t value) {
        bus_.Write(address, value);
        Poll();
    }
    VELNOR_FORCE_INLINE uint8_t Fetch() { return Read(Pc++); }

    // A bus that batches cycles (the console's) lets a run of RAM and PRG
    // cycles inside one opcode be counted once instead of cycle by cycle.
    // The lines can't change inside a batch, so when the first poll of the
    // run finds nothing to latch, neither do the others.
    static constexpr bool Batches = requires(const Bus& b) { b.Batch_Room(1); };
    VELNOR_FORCE_INLINE bool Batch_Quiet(int cycles) const {
        if constexpr (Batches)
            return bus_.Batch_Room(cycles) && !Poll_Changes(Bus_Lines());
        else
            return false;
    }
    // The two operand bytes of an absolute address.
    VELNOR_FORCE_INLINE uint16_t Fetch_Word() {
        if constexpr (Batches) {
            const uint8_t* lo_page = bus_.read_pages_[Pc >> 11];
            const uint8_t* hi_page = bus_.read_pages_[uint16_t(Pc + 1) >> 11];
            if (lo_page && hi_page && Batch_Quiet(2)) [[likely]] {
                const uint8_t lo = lo_page[Pc & 0x7FF];
                const uint8_t hi = hi_page[(Pc + 1) & 0x7FF];
                Pc = uint16_t(Pc + 2);
                bus_.Counted(2, hi, 0);
                return uint16_t(lo | hi << 8);
            }
        }
        const uint8_t lo = Fetch();
        return uint16_t(lo | Fetch() << 8);
    }
    // A jump or branch back to an earlier address has just finished; a bus
    // that looks for idle loops is told (Loop_Back), others are not asked.
    void Jumped_Back() {
        if constexpr (requires(Bus& b) { b.Loop_Back(); }) bus_.Loop_Back();
    }
    void Push(uint8_t value) { Write(uint16_t(0x100 | S--), value); }
    uint8_t Pull() { return Read(uint16_t(0x100 | ++S)); }

    // N and Z of each value from a table: fewer instructions than working them out.
    static constexpr std::array<uint8_t, 256> Nz_Flags = [] {
        std::array<uint8_t, 256> flags{};
        for (int v = 0; v < 256; ++v) flags[size_t(v)] = uint8_t((v & Flag_N) | (v ? 0 : Flag_Z));
        return flags;
    }();
    void Set_Nz(uint8_t v) { P = uint8_t((P & ~(Flag_N | Flag_Z)) | Nz_Flags[v]); }
    void Set_Flag(uint8_t flag, bool on) { P = on ? uint8_t(P | flag) : uint8_t(P & ~flag); }
    void Set_P_From_Stack(uint8_t v) { P = uint8_t((v & ~Flag_B) | Flag_U); }

    // Reset: the interrupt sequence with its three stack writes turned into reads.
    void Reset_Sequence() {
        Halted = false;
        Read(Pc);
        Read(Pc);
        Read(uint16_t(0x100 | S--));
        Read(uint16_t(0x100 | S--));
        Read(uint16_t(0x100 | S--));
        P |= Flag_I;
        const uint8_t lo = Read(0xFFFC);
        Pc = uint16_t(lo | Read(0xFFFD) << 8);
        // The sequence is not an instruction: nothing it saw is acted on.
        take_nmi_prev_ = take_irq_prev_ = false;
    }

    // IRQ, NMI and BRK share these 7 cycles. An NMI detected by the time P is
    // pushed takes the sequence over (BRK keeps its B bit in the pushed P).
    void Interrupt_Sequence(bool brk) {
        if (brk) {
            Fetch();  // the padding byte after BRK is skipped
        } else {
            Read(Pc);  // the opcode fetch, thrown away
            Read(Pc);
        }
        Push(uint8_t(Pc >> 8));
        Push(uint8_t(Pc));
        uint16_t vector = 0xFFFE;
        if (nmi_detected_) {
            nmi_detected_ = false;
            vector = 0xFFFA;
        }
        Push(uint8_t(P | Flag_U | (brk ? Flag_B : 0)));
        P |= Flag_I;
        const uint8_t lo = Read(vector);
        Pc = uint16_t(lo | Read(uint16_t(vector + 1)) << 8);
        // The handler's first instruction always runs before the next interrupt.
        take_nmi_prev_ = false;
        take_irq_prev_ = false;
    }

    // ---- Operations, each written once ---------------------------------------
    void Adc(uint8_t v) {
        const unsigned sum = A + v + (P & Flag_C);
        Set_Flag(Flag_V, (~(A ^ v) & (A ^ sum) & 0x80) != 0);
        Set_Flag(Flag_C, sum > 0xFF);
        A = uint8_t(sum);
        Set_Nz(A);
    }
    void Compare(uint8_t reg, uint8_t v) {
        Set_Flag(Flag_C, reg >= v);
        Set_Nz(uint8_t(reg - v));
    }
    uint8_t Asl(uint8_t v) { Set_Flag(Flag_C, v & 0x80); v = uint8_t(v << 1); Set_Nz(v); return v; }
    uint8_t Lsr(uint8_t v) { Set_Flag(Flag_C, v & 1); v = uint8_t(v >> 1); Set_Nz(v); return v; }
    uint8_t Rol(uint8_t v) {
        const uint8_t r = uint8_t(v << 1 | (P & Flag_C));
        Set_Flag(Flag_C, v & 0x80);
        Set_Nz(r);
        return r;
    }
    uint8_t Ror(uint8_t v) {
        const uint8_t r = uint8_t(v >> 1 | (P & Flag_C) << 7);
        Set_Flag(Flag_C, v & 1);
        Set_Nz(r);
        return r;
    }

    // The operation on a value read from memory (or an immediate).
    void Read_Op(Op op, uint8_t v) {
        switch (op) {
            case Op::ADC: Adc(v); break;
            case Op::SBC: Adc(uint8_t(~v)); break;
            case Op::AND: A &= v; Set_Nz(A); break;
            case Op::ORA: A |= v; Set_Nz(A); break;
            case Op::EOR: A ^= v; Set_Nz(A); break;
            case Op::BIT:
                P = uint8_t((P & ~(Flag_N | Flag_V | Flag_Z)) | (v & (Flag_N | Flag_V)) | ((A & v) ? 0 : Flag_Z));
                break;
            case Op::CMP: Compare(A, v); break;
            case Op::CPX: Compare(X, v); break;
            case Op::CPY: Compare(Y, v); break;
            case Op::LDA: A = v; Set_Nz(A); break;
            case Op::LDX: X = v; Set_Nz(X); break;
            case Op::LDY: Y = v; Set_Nz(Y); break;
            case Op::LAX: A = X = v; Set_Nz(v); break;
            case Op::ANC: A &= v; Set_Nz(A); Set_Flag(Flag_C, A & 0x80); break;
            case Op::ALR: A = Lsr(uint8_t(A & v)); break;
            case Op::ARR: {
                A = uint8_t(((A & v) >> 1) | (P & Flag_C) << 7);
                Set_Nz(A);
                Set_Flag(Flag_C, A & 0x40);
                Set_Flag(Flag_V, ((A >> 6) ^ (A >> 5)) & 1);
                break;
            }
            case Op::AXS: {
                const uint8_t ax = A & X;
                Set_Flag(Flag_C, ax >= v);
                X = uint8_t(ax - v);
                Set_Nz(X);
                break;
            }
            case Op::LAS: A = X = S = uint8_t(v & S); Set_Nz(A); break;
            // The unstable pair ORs a chip-dependent "magic" constant into A.
            // Fixed values keep runs reproducible: $EE for XAA, $FF for LXA
            // (what most consoles show for LXA, and what test programs expect).
            case Op::XAA: A = uint8_t((A | 0xEE) & X & v); Set_Nz(A); break;
            case Op::LXA: A = X = uint8_t((A | 0xFF) & v); Set_Nz(A); break;
            default: break;  // NOP: the read is all it does
        }
    }

    uint8_t Modify_Op(Op op, uint8_t v) {
        switch (op) {
            case Op::ASL: return Asl(v);
            case Op::LSR: return Lsr(v);
            case Op::ROL: return Rol(v);
            case Op::ROR: return Ror(v);
            case Op::INC: v = uint8_t(v + 1); Set_Nz(v); return v;
            case Op::DEC: v = uint8_t(v - 1); Set_Nz(v); return v;
            case Op::SLO: v = Asl(v); A |= v; Set_Nz(A); return v;
            case Op::RLA: v = Rol(v); A &= v; Set_Nz(A); return v;
            case Op::SRE: v = Lsr(v); A ^= v; Set_Nz(A); return v;
            case Op::RRA: v = Ror(v); Adc(v); return v;
            case Op::DCP: v = uint8_t(v - 1); Compare(A, v); return v;
            case Op::ISC: v = uint8_t(v + 1); Adc(uint8_t(~v)); return v;
            default: return v;
        }
    }

    // Indexed address: a read with no page crossed skips the fix-up cycle;
    // otherwise the CPU reads the address with the high byte not yet carried.
    uint16_t Indexed(uint16_t base, uint8_t index, Access access) {
        const uint16_t address = uint16_t(base + index);
        if (access != Access::Read || ((base ^ address) & 0xFF00))
            Read(uint16_t((base & 0xFF00) | (address & 0x00FF)));
        return address;
    }

    void Branch(bool taken) {
        const int8_t offset = int8_t(Fetch());
        if (!taken) return;
        const uint16_t target = uint16_t(Pc + offset);
        if ((target ^ Pc) & 0xFF00) {
            Read(Pc);
            Read(uint16_t((Pc & 0xFF00) | (target & 0x00FF)));  // high byte not yet fixed
        } else {
            // A taken branch that stays in its page polls only before its
            // operand fetch, not before its last cycle: an IRQ or NMI that
            // showed up during the operand fetch waits one more instruction,
            // and one seen before it is taken even if the IRQ line has gone.
            bus_.Read(Pc);
            if (Poll_Changes(Bus_Lines())) {
                Detect();
                quiet_lines_ = masked_lines_ = Not_Quiet;
            }
        }
        const bool back = target < Pc;
        Pc = target;
        if (back) Jumped_Back();
    }

    // Cycles the bus has run, where it counts them; 0 from a bus that does not.
    uint64_t Bus_Cycles() const {
        if constexpr (requires(const Bus& b) { b.Cpu_Cycles(); })
            return bus_.Cpu_Cycles();
        else
            return 0;
    }

    // SHA/SHX/SHY/TAS store value & (high byte of the base + 1). When the
    // index crosses a page, that AND also replaces the address's high byte.
    // A DMA that halts the CPU on the dummy read before the write drops the
    // AND from the stored value (RDY low there); the address keeps it.
    void Store_High_And(uint16_t base, uint16_t address, uint8_t value, bool halted) {
        const uint8_t anded = uint8_t(value & ((base >> 8) + 1));
        if ((base ^ address) & 0xFF00) address = uint16_t((anded << 8) | (address & 0xFF));
        Write(address, halted ? value : anded);
    }

    void Halt(uint8_t opcode) {
        Halted = true;
        attention_ = true;
        Halt_Opcode = opcode;
        Halt_Address = uint16_t(Pc - 1);
        Pc = Halt_Address;
    }

    // One instruction: the opcode fetch, then its own copy of the code
    // below with the operation, mode and access kind fixed at compile time
    // (the switches fold away), reached through a table.
    void Execute() {
        const uint8_t opcode = Fetch();
        Handlers[opcode](*this);
    }
    template <uint8_t Opcode>
    static void Run_Opcode(Cpu& cpu) { cpu.template Execute_Opcode<Opcode>(); }
    template <size_t... I>
    static constexpr auto Make_Handlers(std::index_sequence<I...>) {
        return std::array<void (*)(Cpu&), 256>{&Run_Opcode<uint8_t(I)>...};
    }
    static constexpr std::array<void (*)(Cpu&), 256> Handlers = Make_Handlers(std::make_index_sequence<256>{});

    template <uint8_t Opcode>
    void Execute_Opcode();

    // The lines (Bus_Lines) with which a poll leaves every latch as it is,
    // whatever the I flag / while it is set; Not_Quiet when none do.
    static constexpr uint8_t Not_Quiet = 0xFF;
    uint8_t quiet_lines_ = Not_Quiet;
    uint8_t masked_lines_ = Not_Quiet;
    // Halted, an interrupt latched or Look_Again, for Run's one test an
    // instruction; it may be set when none is (Run then looks again), never
    // the reverse.
    bool attention_ = true;
};

template <class Bus>
std::string Cpu<Bus>::Halt_Message() const {
    static const char* const Hex = "0123456789ABCDEF";
    std::string text = "The CPU halted: opcode $";
    text += Hex[Halt_Opcode >> 4];
    text += Hex[Halt_Opcode & 15];
    text += " (KIL) at $";
    for (int shift = 12; shift >= 0; shift -= 4) text += Hex[(Halt_Address >> shift) & 15];
    text += " stops the processor until reset.";
    return text;
}

template <class Bus>
template <uint8_t Opcode>
void Cpu<Bus>::Execute_Opcode() {
    constexpr uint8_t opcode = Opcode;
    constexpr Op op = Opcode_Op[opcode];
    constexpr Mode mode = Opcode_Mode[opcode];
    constexpr Access access = Op_Access(op);
    constexpr bool high_and = op == Op::SHA || op == Op::SHX || op == Op::SHY || op == Op::TAS;

    // ---- Addressing: the operand address, with each mode's dummy reads ------
    uint16_t address = 0;
    uint16_t base = 0;  // before indexing (SHA/SHX/SHY/TAS need its high byte)
    bool halted = false;  // SHA/SHX/SHY/TAS: a DMA stole cycles before the dummy read
    switch (mode) {
        case Mode::Imp:
        case Mode::Rel:
            break;
        case Mode::Imm:
            address = Pc++;
            break;
        case Mode::Zpg:
            address = Fetch();
            break;
        case Mode::Zpx:
        case Mode::Zpy: {
            const uint8_t zp = Fetch();
            Read(zp);  // the unindexed address is read while X/Y is added
            address = uint8_t(zp + (mode == Mode::Zpx ? X : Y));
            break;
        }
        case Mode::Abs: {
            if (op == Op::JMP) {  // JMP abs: 3 cycles, the second byte goes straight to PC
                const uint16_t at = uint16_t(Pc - 1);
                Pc = Fetch_Word();
                if (Pc <= at) Jumped_Back();
                return;
            }
            if (op == Op::JSR) break;  // its own cycle order below
            address = Fetch_Word();
            break;
        }
        case Mode::Abx:
        case Mode::Aby: {
            base = Fetch_Word();
            if constexpr (high_and) {
                const uint64_t before = Bus_Cycles();
                address = Indexed(base, mode == Mode::Abx ? X : Y, access);
                halted = Bus_Cycles() - before > 1;
            } else {
                if constexpr (Batches && (access == Access::Modify || access == Access::Write)) {
                    // A store or read-modify-write on RAM: the read before the
                    // carry and the accesses after it, all counted at once.
                    const uint16_t at = uint16_t(base + (mode == Mode::Abx ? X : Y));
                    const uint16_t early = uint16_t((base & 0xFF00) | (at & 0x00FF));
                    if ((at | early) < 0x2000 && Batch_Quiet(access == Access::Modify ? 4 : 2)) {
                        uint8_t& cell = bus_.ram_[at & 0x7FF];
                        if constexpr (access == Access::Modify) {
                            const uint8_t v = Modify_Op(op, cell);
                            cell = v;
                            bus_.Counted(4, v, 4);
                        } else {
                            const uint8_t v = op == Op::STA ? A : op == Op::STX ? X : op == Op::STY ? Y : uint8_t(A & X);
                            cell = v;
                            bus_.Counted(2, v, 2);
                        }
                        return;
                    }
                }
                address = Indexed(base, mode == Mode::Abx ? X : Y, access);
            }
            break;
        }
        case Mode::Izx: {
            const uint8_t zp = Fetch();
            Read(zp);
            const uint8_t ptr = uint8_t(zp + X);
            const uint8_t lo = Read(ptr);
            address = uint16_t(lo | Read(uint8_t(ptr + 1)) << 8);
            break;
        }
        case Mode::Izy: {
            const uint8_t zp = Fetch();
            const uint8_t lo = Read(zp);
            base = uint16_t(lo | Read(uint8_t(zp + 1)) << 8);
            if constexpr (high_and) {
                const uint64_t before = Bus_Cycles();
                address = Indexed(base, Y, access);
                halted = Bus_Cycles() - before > 1;
            } else {
                address = Indexed(base, Y, access);
            }
            break;
        }
        case Mode::Ind: {  // JMP ($xxxx): the pointer's high byte never carries into the next page
            const uint8_t lo = Fetch();
            const uint16_t ptr = uint16_t(lo | Fetch() << 8);
            const uint8_t target_lo = Read(ptr);
            Pc = uint16_t(target_lo | Read(uint16_t((ptr & 0xFF00) | ((ptr + 1) & 0xFF))) << 8);
            return;
        }
    }

    // ---- The memory-operand kinds ----------------------------------------------
    if (mode != Mode::Imp && mode != Mode::Rel) {
        switch (access) {
            case Access::Read:
                Read_Op(op, Read(address));
                return;
            case Access::Modify: {
                if constexpr (Batches) {
                    // Read, write back, write: three RAM cycles at once.
                    if (address < 0x2000 && Batch_Quiet(3)) {
                        uint8_t& cell = bus_.ram_[address & 0x7FF];
                        const uint8_t v = Modify_Op(op, cell);
                        cell = v;
                        bus_.Counted(3, v, 3);
                        return;
                    }
                }
                uint8_t v = Read(address);
                Write(address, v);  // the unmodified value is written back first
                v = Modify_Op(op, v);
                Write(address, v);
                return;
            }
            case Access::Write:
                switch (op) {
                    case Op::STA: Write(address, A); break;
                    case Op::STX: Write(address, X); break;
                    case Op::STY: Write(address, Y); break;
                    case Op::SAX: Write(address, uint8_t(A & X)); break;
                    case Op::SHA: Store_High_And(base, address, uint8_t(A & X), halted); break;
                    case Op::SHX: Store_High_And(base, address, X, halted); break;
                    case Op::SHY: Store_High_And(base, address, Y, halted); break;
                    case Op::TAS: S = uint8_t(A & X); Store_High_And(base, address, S, halted); break;
                    default: break;
                }
                return;
            case Access::None:
                break;
        }
    }

    // ---- Implied, accumulator, branches, stack and jumps -------------------------
    switch (op) {
        case Op::BPL: Branch(!(P & Flag_N)); return;
        case Op::BMI: Branch(P & Flag_N); return;
        case Op::BVC: Branch(!(P & Flag_V)); return;
        case Op::BVS: Branch(P & Flag_V); return;
        case Op::BCC: Branch(!(P & Flag_C)); return;
        case Op::BCS: Branch(P & Flag_C); return;
        case Op::BNE: Branch(!(P & Flag_Z)); return;
        case Op::BEQ: Branch(P & Flag_Z); return;
        case Op::BRK: Interrupt_Sequence(true); return;
        case Op::JSR: {
            if constexpr (Batches) {
                // The operand fetch, the stack read and the two pushes at once.
                if (const uint8_t* page = bus_.read_pages_[Pc >> 11]; page && Batch_Quiet(4)) {
                    const uint8_t lo = page[Pc & 0x7FF];
                    Pc = uint16_t(Pc + 1);
                    bus_.ram_[0x100 | S] = uint8_t(Pc >> 8);
                    S = uint8_t(S - 1);
                    bus_.ram_[0x100 | S] = uint8_t(Pc);
                    S = uint8_t(S - 1);
                    bus_.Counted(4, uint8_t(Pc), 4);
                    Pc = uint16_t(lo | Read(Pc) << 8);
                    return;
                }
            }
            const uint8_t lo = Fetch();
            Read(uint16_t(0x100 | S));  // internal cycle: the stack is read
            Push(uint8_t(Pc >> 8));
            Push(uint8_t(Pc));
            Pc = uint16_t(lo | Read(Pc) << 8);
            return;
        }
        case Op::RTS: {
            if constexpr (Batches) {
                // The dummy read, the stack read and the two pulls at once.
                if (bus_.read_pages_[Pc >> 11] && Batch_Quiet(4)) {
                    const uint8_t lo = bus_.ram_[0x100 | uint8_t(S + 1)];
                    const uint8_t hi = bus_.ram_[0x100 | uint8_t(S + 2)];
                    S = uint8_t(S + 2);
                    bus_.Counted(4, hi, 0);
                    Pc = uint16_t(lo | hi << 8);
                    Read(Pc++);
                    return;
                }
            }
            Read(Pc);
            Read(uint16_t(0x100 | S));
            const uint8_t lo = Pull();
            Pc = uint16_t(lo | Pull() << 8);
            Read(Pc++);
            return;
        }
        case Op::RTI: {
            Read(Pc);
            Read(uint16_t(0x100 | S));
            Set_P_From_Stack(Pull());  // I takes effect at once: RTI has no delay
            const uint8_t lo = Pull();
            Pc = uint16_t(lo | Pull() << 8);
            return;
        }
        case Op::PHA: Read(Pc); Push(A); return;
        case Op::PHP: Read(Pc); Push(uint8_t(P | Flag_B | Flag_U)); return;
        case Op::PLA: Read(Pc); Read(uint16_t(0x100 | S)); A = Pull(); Set_Nz(A); return;
        case Op::PLP: {
            Read(Pc);
            Read(uint16_t(0x100 | S));
            // P changes after the last cycle's poll: the new I counts one instruction late.
            const uint8_t v = Pull();
            Set_P_From_Stack(v);
            return;
        }
        case Op::KIL: Halt(opcode); return;
        default: break;
    }

    // Two-cycle implied forms: the byte after the opcode is read and ignored.
    // Flag changes land after the poll of the last cycle, which is why CLI
    // and SEI act one instruction late.
    Read(Pc);
    switch (op) {
        case Op::ASL: A = Asl(A); break;
        case Op::LSR: A = Lsr(A); break;
        case Op::ROL: A = Rol(A); break;
        case Op::ROR: A = Ror(A); break;
        case Op::CLC: P &= ~Flag_C; break;
        case Op::SEC: P |= Flag_C; break;
        case Op::CLI: P &= ~Flag_I; break;
        case Op::SEI: P |= Flag_I; break;
        case Op::CLV: P &= ~Flag_V; break;
        case Op::CLD: P &= ~Flag_D; break;
        case Op::SED: P |= Flag_D; break;
        case Op::DEX: --X; Set_Nz(X); break;
        case Op::DEY: --Y; Set_Nz(Y); break;
        case Op::INX: ++X; Set_Nz(X); break;
        case Op::INY: ++Y; Set_Nz(Y); break;
        case Op::TAX: X = A; Set_Nz(X); break;
        case Op::TAY: Y = A; Set_Nz(Y); break;
        case Op::TXA: A = X; Set_Nz(A); break;
        case Op::TYA: A = Y; Set_Nz(A); break;
        case Op::TSX: X = S; Set_Nz(X); break;
        case Op::TXS: S = X; break;
        default: break;  // NOP
    }
}

}  // namespace nes
