// Fuzzes what the NES hardware model reads back from disk: a save-state file
// (the input with a valid header put in front, so the console's own loader is
// reached, and the input as a whole file), a rewind delta, our movie text and
// an FM2 movie. Each must refuse or accept, never crash or read out of bounds.
// A good state with bytes changed where the input says is loaded too: it has
// the right length, so the loader reaches every field, and a state it accepts
// must then run.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "nes/console.h"
#include "nes/movie.h"
#include "nes/rewind.h"
#include "nes/state_file.h"

namespace {

// NROM with 8 KiB battery RAM and CHR-RAM, so every board field is in the state.
std::vector<uint8_t> Cartridge() {
    std::vector<uint8_t> file = {'N', 'E', 'S', 0x1A, 2, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> prg(0x8000, 0xEA);  // NOPs
    prg[0x7FFC] = 0x00;
    prg[0x7FFD] = 0x80;
    file.insert(file.end(), prg.begin(), prg.end());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static nes::Console console;
    static std::vector<uint8_t> good_state;
    static bool loaded = false;
    std::string error;
    if (!loaded) {
        loaded = console.Load(Cartridge(), error);
        console.Run_Frame();
        console.Save_State(good_state);
    }
    const std::vector<uint8_t> input(data, data + size);
    std::vector<uint8_t> payload;

    // Whole file, as read from a slot.
    if (nes::Decode_State_File(data, size, console.Cartridge().Crc32, payload, error))
        console.Load_State(payload, error);
    // The console's loader on a good header with the input after it.
    std::vector<uint8_t> state(good_state.begin(), good_state.begin() + std::min<size_t>(12, good_state.size()));
    state.insert(state.end(), input.begin(), input.end());
    console.Load_State(state, error);
    console.Load_State(good_state, error);

    // The good state with the input's changes: 3 bytes each (offset, value).
    // The offset counts from the front (CPU, RAM, the PPU's registers) or,
    // with its top bit set, back from the end (APU and board), so the small
    // fields are hit as often as the picture and the RAM buffers.
    std::vector<uint8_t> changed = good_state;
    const size_t body = changed.size() - 12;
    for (size_t i = 0; i + 3 <= size && i < 3 * 64; i += 3) {
        const size_t v = data[i] | (data[i + 1] & 0x7F) << 8;
        const size_t at = (data[i + 1] & 0x80) ? changed.size() - 1 - v % std::min<size_t>(body, 24576)
                                               : 12 + v % std::min<size_t>(body, 4096);
        changed[at] = data[i + 2];
    }
    if (console.Load_State(changed, error)) {
        for (int i = 0; i < 3000 && console.Step_Instruction(); ++i) {
        }
        console.Run_Frame();
    }
    if (!console.Load_State(good_state, error)) std::abort();

    std::vector<uint8_t> older;
    nes::Decode_Delta(good_state, input, older);

    const std::string text(input.begin(), input.end());
    nes::Movie movie;
    nes::Parse_Movie(text, movie, error);
    nes::Import_Fm2(text, 1, movie, error);
    return 0;
}
