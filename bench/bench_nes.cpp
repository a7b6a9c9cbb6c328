// The NES hardware model's speed: emulated frames per second, headless, on
// one core, with the PPU's and APU's timing running: on the demo cartridge
// and on a CPU-heavy program (a tight loop of loads, ALU work, indexed
// stores, read-modify-write and a subroutine, built here as an NROM image).
// Argument 0 runs without sound synthesis (timing only), 1 with it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nes/console.h"

namespace {

std::vector<uint8_t> Cpu_Heavy_Rom() {
    const std::vector<uint8_t> program = {
        0xA2, 0x00,        // loop: LDX #0
        0xBD, 0x00, 0x03,  // inner: LDA $0300,X
        0x69, 0x07,        // ADC #7
        0x5D, 0x00, 0x04,  // EOR $0400,X
        0x9D, 0x00, 0x03,  // STA $0300,X
        0x1E, 0x00, 0x04,  // ASL $0400,X
        0xFE, 0x00, 0x05,  // INC $0500,X
        0x20, 0x40, 0x80,  // JSR $8040
        0xE8,              // INX
        0xD0, 0xE8,        // BNE inner
        0x4C, 0x00, 0x80,  // JMP loop
    };
    std::vector<uint8_t> file = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> prg(0x8000, 0xEA);
    std::copy(program.begin(), program.end(), prg.begin());
    const std::vector<uint8_t> subroutine = {0xA5, 0x10, 0x18, 0x65, 0x11, 0x85, 0x10, 0xC8, 0x60};
    std::copy(subroutine.begin(), subroutine.end(), prg.begin() + 0x40);  // LDA/CLC/ADC/STA zp; INY; RTS
    prg[0x7FFC] = 0x00;
    prg[0x7FFD] = 0x80;
    prg[0x7FFA] = prg[0x7FFE] = 0x48;  // NMI/IRQ: an RTI at $8048
    prg[0x7FFB] = prg[0x7FFF] = 0x80;
    prg[0x48] = 0x40;
    file.insert(file.end(), prg.begin(), prg.end());
    file.insert(file.end(), 0x2000, 0);
    return file;
}

void Run_Frames(benchmark::State& state, const std::vector<uint8_t>& file) {
    nes::Console console;
    std::string error;
    if (file.empty() || !console.Load(file, error)) {
        state.SkipWithError(("cannot load: " + error).c_str());
        return;
    }
    console.Audio_Unit().Set_Synthesis(state.range(0) != 0);
    for (int i = 0; i < 10; ++i) console.Run_Frame();
    int64_t frames = 0;
    for (auto _ : state) {
        console.Run_Frame();
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_cycles_per_frame"] = double(console.Cpu_Cycles()) / double(frames + 10);
}

void BM_Nes_Demo_Frames(benchmark::State& state) {
    std::ifstream in(VELNOR_DEMO_ROM, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Run_Frames(state, file);
}
BENCHMARK(BM_Nes_Demo_Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Nes_Cpu_Heavy_Frames(benchmark::State& state) { Run_Frames(state, Cpu_Heavy_Rom()); }
BENCHMARK(BM_Nes_Cpu_Heavy_Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
