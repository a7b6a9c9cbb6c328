// Interpreter speed: emulated instructions per second, run the way the frame
// loop runs it (slices of 688 cycles, each shortened by the previous overrun).
//
// The instruction count of the timed runs comes from a calibration run of the
// same program with the trace hook counting instructions: both programs loop
// forever with a fixed instructions-per-cycle ratio, so cycles times the ratio
// is the count (exact to within one loop pass per run).
#include <benchmark/benchmark.h>

#include <initializer_list>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"

namespace {

constexpr int Slice_Cycles = 8 * 86;

void Place(int address, std::initializer_list<int> bytes) {
    for (int b : bytes) Cpu_Memory[address++] = static_cast<Cell>(b);
}

// 0x8000: 255 NOPs, then JMP $8000.
void Load_Nop_Loop() {
    for (int a = 0x8000; a < 0x80FF; ++a) Cpu_Memory[a] = 0xEA;
    Place(0x80FF, {0x4C, 0x00, 0x80});
}

// 0x8000: loads, stores to RAM, ALU work, compares, branches and a subroutine.
void Load_Mixed_Program() {
    Place(0x8000, {
        0xA2, 0x00,        // 8000 LDX #$00
        0xBD, 0x00, 0x02,  // 8002 LDA $0200,X
        0x18,              // 8005 CLC
        0x69, 0x03,        // 8006 ADC #$03
        0x9D, 0x00, 0x03,  // 8008 STA $0300,X
        0x45, 0x10,        // 800B EOR $10
        0x29, 0x7F,        // 800D AND #$7F
        0x85, 0x10,        // 800F STA $10
        0xB1, 0x20,        // 8011 LDA ($20),Y
        0xB5, 0x30,        // 8013 LDA $30,X
        0x20, 0x30, 0x80,  // 8015 JSR $8030
        0xE8,              // 8018 INX
        0xE0, 0x40,        // 8019 CPX #$40
        0xD0, 0xE5,        // 801B BNE $8002
        0xC8,              // 801D INY
        0x4C, 0x00, 0x80,  // 801E JMP $8000
    });
    Place(0x8030, {
        0xA5, 0x11,        // 8030 LDA $11
        0x09, 0x01,        // 8032 ORA #$01
        0x0A,              // 8034 ASL A
        0xE6, 0x12,        // 8035 INC $12
        0xC9, 0x80,        // 8037 CMP #$80
        0x90, 0x01,        // 8039 BCC $803C
        0x4A,              // 803B LSR A
        0x85, 0x11,        // 803C STA $11
        0x60,              // 803E RTS
    });
    Cpu_Memory[0x20] = 0x00;
    Cpu_Memory[0x21] = 0x04;
}

long long Calibration_Instructions;
void Count_Instruction() { ++Calibration_Instructions; }

// Instructions per emulated cycle for the program now in memory.
double Instructions_Per_Cycle() {
    Reset_Cpu();
    Reg_PC = 0x8000;
    Calibration_Instructions = 0;
    Cpu_Trace_Hook = Count_Instruction;
    long long cycles = 0;
    int last = 0;
    for (int slice = 0; slice < 20000; ++slice) {
        last = Run_Cpu(static_cast<int16_t>(Slice_Cycles + last));
        cycles += Cycle_Count;
    }
    Cpu_Trace_Hook = nullptr;
    return static_cast<double>(Calibration_Instructions) / static_cast<double>(cycles);
}

void Run_Program(benchmark::State& state, void (*load)()) {
    Reset_Machine_State();
    Fill_Opcode_Table();
    load();
    const double ratio = Instructions_Per_Cycle();
    Reset_Cpu();
    Reg_PC = 0x8000;
    long long cycles = 0;
    int last = 0;
    for (auto _ : state) {
        last = Run_Cpu(static_cast<int16_t>(Slice_Cycles + last));
        cycles += Cycle_Count;
    }
    benchmark::DoNotOptimize(Reg_A);
    state.counters["instr/s"] =
        benchmark::Counter(static_cast<double>(cycles) * ratio, benchmark::Counter::kIsRate);
}

void BM_Cpu_Nop_Loop(benchmark::State& state) { Run_Program(state, Load_Nop_Loop); }
void BM_Cpu_Mixed_Program(benchmark::State& state) { Run_Program(state, Load_Mixed_Program); }

BENCHMARK(BM_Cpu_Nop_Loop);
BENCHMARK(BM_Cpu_Mixed_Program);

}  // namespace
