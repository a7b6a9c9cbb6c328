// Text for the debugger and the trace: one instruction disassembled from the
// console's memory through Peek (no side effects), and the conventional CPU
// log line, laid out column for column as the widely shared nestest logs:
//   C000  4C F5 C5  JMP $C5F5                       A:00 X:00 Y:00 P:24 SP:FD PPU:  0, 21 CYC:7
// The registers start in column 48; unofficial opcodes carry a '*' in
// column 15; memory operands show the address used and the value there.
#include <cstdio>
#include <string>

#include "nes/console.h"

namespace nes {

namespace {

std::string Hex2(unsigned v) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

std::string Hex4(unsigned v) {
    char text[6];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

// The conventional logs spell ISC as ISB.
const char* Trace_Name(Op op) { return op == Op::ISC ? "ISB" : Op_Name[int(op)]; }

uint16_t Peek_Word_Zp(const Console& c, uint8_t zp) {
    return uint16_t(c.Peek(zp) | c.Peek(uint8_t(zp + 1)) << 8);
}

// Operand text; with `annotate` the effective address and the value there,
// as the conventional log shows them.
std::string Operand(const Console& c, uint16_t pc, bool annotate) {
    const uint8_t opcode = c.Peek(pc);
    const Op op = Opcode_Op[opcode];
    const Mode mode = Opcode_Mode[opcode];
    const uint8_t b1 = c.Peek(uint16_t(pc + 1));
    const uint8_t b2 = c.Peek(uint16_t(pc + 2));
    const uint16_t word = uint16_t(b1 | b2 << 8);
    const Cpu_Registers r = c.Registers();
    const bool jump = op == Op::JMP || op == Op::JSR;
    auto value_at = [&](uint16_t address) { return annotate ? " = " + Hex2(c.Peek(address)) : std::string(); };
    switch (mode) {
        case Mode::Imp: {
            const bool accumulator = (op == Op::ASL || op == Op::LSR || op == Op::ROL || op == Op::ROR);
            return accumulator ? "A" : "";
        }
        case Mode::Imm: return "#$" + Hex2(b1);
        case Mode::Zpg: return "$" + Hex2(b1) + value_at(b1);
        case Mode::Zpx:
        case Mode::Zpy: {
            const uint8_t address = uint8_t(b1 + (mode == Mode::Zpx ? r.X : r.Y));
            std::string text = "$" + Hex2(b1) + (mode == Mode::Zpx ? ",X" : ",Y");
            if (annotate) text += " @ " + Hex2(address) + value_at(address);
            return text;
        }
        case Mode::Abs: return "$" + Hex4(word) + (jump ? "" : value_at(word));
        case Mode::Abx:
        case Mode::Aby: {
            const uint16_t address = uint16_t(word + (mode == Mode::Abx ? r.X : r.Y));
            std::string text = "$" + Hex4(word) + (mode == Mode::Abx ? ",X" : ",Y");
            if (annotate) text += " @ " + Hex4(address) + value_at(address);
            return text;
        }
        case Mode::Izx: {
            const uint8_t ptr = uint8_t(b1 + r.X);
            const uint16_t address = Peek_Word_Zp(c, ptr);
            std::string text = "($" + Hex2(b1) + ",X)";
            if (annotate) text += " @ " + Hex2(ptr) + " = " + Hex4(address) + value_at(address);
            return text;
        }
        case Mode::Izy: {
            const uint16_t base = Peek_Word_Zp(c, b1);
            const uint16_t address = uint16_t(base + r.Y);
            std::string text = "($" + Hex2(b1) + "),Y";
            if (annotate) text += " = " + Hex4(base) + " @ " + Hex4(address) + value_at(address);
            return text;
        }
        case Mode::Rel: return "$" + Hex4(uint16_t(pc + 2 + int8_t(b1)));
        case Mode::Ind: {
            std::string text = "($" + Hex4(word) + ")";
            if (annotate) {
                // The pointer's high byte comes from the same page, as the CPU reads it.
                const uint16_t hi = uint16_t((word & 0xFF00) | ((word + 1) & 0xFF));
                text += " = " + Hex4(uint16_t(c.Peek(word) | c.Peek(hi) << 8));
            }
            return text;
        }
    }
    return "";
}

}  // namespace

std::string Disassemble(const Console& console, uint16_t address, int& length) {
    const uint8_t opcode = console.Peek(address);
    length = Mode_Length[int(Opcode_Mode[opcode])];
    std::string text = Op_Name[int(Opcode_Op[opcode])];
    const std::string operand = Operand(console, address, false);
    if (!operand.empty()) text += " " + operand;
    return text;
}

std::string Trace_Line(const Console& console) {
    const Cpu_Registers r = console.Registers();
    const uint8_t opcode = console.Peek(r.Pc);
    const int length = Mode_Length[int(Opcode_Mode[opcode])];

    std::string line = Hex4(r.Pc) + "  ";
    for (int i = 0; i < 3; ++i) line += i < length ? Hex2(console.Peek(uint16_t(r.Pc + i))) + " " : "   ";
    line += Unofficial_Opcode(opcode) ? "*" : " ";
    line += Trace_Name(Opcode_Op[opcode]);
    const std::string operand = Operand(console, r.Pc, true);
    if (!operand.empty()) line += " " + operand;
    if (line.size() < 48) line.resize(48, ' ');

    const Ppu& ppu = console.Picture_Unit();
    char regs[96];
    std::snprintf(regs, sizeof regs, "A:%02X X:%02X Y:%02X P:%02X SP:%02X PPU:%3d,%3d CYC:%llu", r.A, r.X, r.Y, r.P,
                  r.S, ppu.Scanline(), ppu.Dot(), static_cast<unsigned long long>(console.Cpu_Cycles()));
    return line + regs;
}

}  // namespace nes
