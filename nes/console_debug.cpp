// What a debugger does to a console that stands still: registers set, and
// every memory read and edited without the side effects a CPU or PPU access
// would have (no flag cleared, no latch moved, no board register written).
#include <algorithm>
#include <functional>

#include "nes/console.h"

namespace nes {

void Console::Point_Watch() {
    const size_t count = watches_.Watches.size();
    watch_ = count == 0 ? nullptr : count == 1 ? watches_.Watches[0] : &watches_;
}

void Console::Add_Watch(Access_Watch* watch) {
    if (!watch || Watched_By(watch)) return;
    watches_.Watches.push_back(watch);
    Point_Watch();
}

void Console::Remove_Watch(Access_Watch* watch) {
    std::erase(watches_.Watches, watch);
    Point_Watch();
}

void Console::Set_Watch(Access_Watch* watch) {
    watches_.Watches.clear();
    Add_Watch(watch);
    Point_Watch();
}

bool Console::Watched_By(const Access_Watch* watch) const {
    return std::find(watches_.Watches.begin(), watches_.Watches.end(), watch) != watches_.Watches.end();
}

void Console::Set_Registers(const Cpu_Registers& r) {
    Watched_Cpu_To_Console();  // a watch setting them during a watched run
    cpu_.Pc = r.Pc;
    cpu_.A = r.A;
    cpu_.X = r.X;
    cpu_.Y = r.Y;
    cpu_.S = r.S;
    cpu_.P = uint8_t((r.P | Flag_U) & ~Flag_B);
    Console_Cpu_To_Watched();
}

size_t Console::Memory_Size(Memory_Space space) const {
    switch (space) {
    case Memory_Space::Cpu: return 0x10000;
    case Memory_Space::Ppu: return 0x4000;
    case Memory_Space::Oam: return 256;
    case Memory_Space::Palette: return 32;
    case Memory_Space::Prg_Rom: return board_ ? board_->prg_.size() : 0;
    case Memory_Space::Chr: return board_ ? board_->chr_.size() : 0;
    case Memory_Space::Prg_Ram: return board_ ? board_->prg_ram_.size() : 0;
    case Memory_Space::Battery_Ram: return board_ ? board_->Battery_Ram().size() : 0;
    }
    return 0;
}

uint8_t Console::Peek_Memory(Memory_Space space, uint32_t address) const {
    if (address >= Memory_Size(space)) return 0;
    switch (space) {
    case Memory_Space::Cpu: return Peek(uint16_t(address));
    case Memory_Space::Ppu: return ppu_.Peek_Memory(uint16_t(address));
    case Memory_Space::Oam: return ppu_.oam_[address];
    case Memory_Space::Palette: return ppu_.palette_[address];
    case Memory_Space::Prg_Rom: return board_->prg_[address];
    case Memory_Space::Chr: return board_->chr_[address];
    case Memory_Space::Prg_Ram: return board_->prg_ram_[address];
    case Memory_Space::Battery_Ram: return board_->Battery_Ram()[address];
    }
    return 0;
}

bool Console::Poke_Memory(Memory_Space space, uint32_t address, uint8_t value) {
    if (!board_ || address >= Memory_Size(space)) return false;
    switch (space) {
    case Memory_Space::Cpu: {
        const uint16_t a = uint16_t(address);
        if (a < 0x2000) {
            ram_[a & 0x7FF] = value;
            return true;
        }
        if (a < 0x6000) return false;  // registers: a write would be one
        if (const uint8_t* window = board_->cpu_read_window_[a >> 13]) {
            // The window points into the board's PRG or RAM; the edit goes there.
            const_cast<uint8_t*>(window)[a & 0x1FFF] = value;
            return true;
        }
        if (a < 0x8000 && board_->Has_Prg_Ram()) {
            board_->Write_Prg_Ram(a, value);
            return true;
        }
        return false;
    }
    case Memory_Space::Ppu: {
        const uint16_t a = uint16_t(address);
        if (a < 0x2000) {
            ppu_.Sync();
            board_->map_.Chr[a >> 10][a & 0x3FF] = value;  // ROM too: an edit, not a write
        } else {
            ppu_.Sync();
            ppu_.Write_Memory(a, value);
        }
        return true;
    }
    case Memory_Space::Oam: ppu_.oam_[address] = value; return true;
    case Memory_Space::Palette:
        ppu_.Write_Memory(uint16_t(0x3F00 | address), value);
        return true;
    case Memory_Space::Prg_Rom: board_->prg_[address] = value; return true;
    case Memory_Space::Chr: ppu_.Sync(); board_->chr_[address] = value; return true;
    case Memory_Space::Prg_Ram: board_->prg_ram_[address] = value; return true;
    case Memory_Space::Battery_Ram: board_->Battery_Ram()[address] = value; return true;
    }
    return false;
}

std::optional<uint32_t> Console::Prg_Rom_Offset(uint16_t address) const {
    if (!board_ || address < 0x6000) return std::nullopt;
    const int w = address >> 13;
    const uint8_t* window = board_->cpu_read_window_[w];
    // A cheat's patched copy stands in for the bank it was made from.
    if (w >= 4 && window && window == patched_[w - 4].Bytes.get()) window = patched_[w - 4].Source;
    const std::vector<uint8_t>& prg = board_->prg_;
    const std::less<const uint8_t*> before;
    if (!window || prg.empty() || before(window, prg.data()) || !before(window, prg.data() + prg.size()))
        return std::nullopt;
    return uint32_t(window - prg.data()) + (address & 0x1FFFu);
}

}  // namespace nes
