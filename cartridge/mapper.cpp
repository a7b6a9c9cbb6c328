// Mapper check and ROM mounting.
//
// Places the loaded cartridge once: PRG data from Rom_Image into Cpu_Memory
// 0x8000-0xFFFF and one 8 KiB CHR bank into the pattern tables at PPU
// 0x0000-0x1FFF. There is no bank switching afterwards. Only mappers 0 and 3
// are accepted; a mount that is refused changes nothing.
//
// Rom_Info can describe a newer file than Rom_Image (the ROM browser examines
// headers without loading data), so every copy is clipped to the image: a
// source byte the image does not hold is not copied and its cell keeps its
// value.
#include "cartridge/mapper.h"

#include <algorithm>
#include <string>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "machine/services.h"

#ifndef VELNOR_UNSUPPORTED_ROM_ADDRESS
#error "VELNOR_UNSUPPORTED_ROM_ADDRESS must name the address shown for unsupported mappers"
#endif

const char* const Unsupported_Rom_Address = VELNOR_UNSUPPORTED_ROM_ADDRESS;

namespace {

constexpr int32_t Prg_Page_Size = 16384;
constexpr int32_t Chr_Bank_Size = 8192;

// Copies count bytes of Rom_Image starting at offset to memory[address...],
// skipping whatever lies outside the image.
void Copy_From_Image(Cell* memory, int32_t address, int64_t offset, int32_t count) {
    const int64_t first = std::max<int64_t>(offset, 0);
    const int64_t end = std::min<int64_t>(offset + count, static_cast<int64_t>(Rom_Image.size()));
    for (int64_t src = first; src < end; ++src) memory[address + (src - offset)] = Rom_Image[src];
}

void Place_Prg_Page(int page, int32_t address) {
    Copy_From_Image(Cpu_Memory, address, static_cast<int64_t>(page) * Prg_Page_Size, Prg_Page_Size);
}

// One page shows at both halves; the reset vector comes from the upper copy.
void Place_Mirrored_Prg_Page() {
    Place_Prg_Page(0, 0xC000);
    Place_Prg_Page(0, 0x8000);
}

void Place_Chr_Bank(int64_t offset) {
    Copy_From_Image(Ppu_Memory, 0x0000, offset, Chr_Bank_Size);
}

// With one or two CHR pages the last 8 KiB of the image is the bank shown.
void Place_Last_Chr_Bank() {
    Place_Chr_Bank(static_cast<int64_t>(Rom_Info.Data_Size) - Chr_Bank_Size);
}

void Finish_Mount() {
    Reset_Cpu();
    Emu_Flags.Rom_Loaded = -1;
    Services->Set_Menu_Enabled(Menu_Emu_Start, true);
    Services->Set_Menu_Enabled(Menu_Emu_Pause, false);
    Services->Set_Menu_Checked(Menu_Emu_Pause, false);
    Services->Set_Menu_Enabled(Menu_Emu_Reset, false);
}

}  // namespace

void Rcheck_Mapper() {
    switch (Rom_Info.Mapper_Number) {
    case 64:
    case 65:
        Rom_Info.Mapper_Number = 0;
        [[fallthrough]];
    case 0:
        Mount_Mapper0();
        break;
    case 112:
    case 113:
        Rom_Info.Mapper_Number = 3;
        [[fallthrough]];
    case 3:
        Mount_Mapper3();
        break;
    default:
        Services->Message_Box(
            "Sorry, but this version don't support Mapper # " + std::to_string(Rom_Info.Mapper_Number) +
                " please e-mail us, telling which game you tried to load with Velnor, and we maybe will "
                "make support for it first. E-mail: " +
                Unsupported_Rom_Address + ",",
            "This game will not run yet ;(", Icon_None);
        break;
    }
}

void Mount_Mapper0() {
    const int prg = Rom_Header.Prg_Pages;
    const int chr = Rom_Header.Chr_Pages;
    if (prg != 1 && prg != 2) {
        Services->Message_Box("Velnor 32 don't know how to handle ROMs of Mapper 0 with " +
                                  std::to_string(prg) + " PRG pages !",
                              "God Damn !...", Icon_Error);
        return;
    }
    if (chr != 1 && chr != 2) {
        Services->Message_Box("Velnor 32 don't know how to handle ROMs of Mapper 0 with " +
                                  std::to_string(chr) + " CHR pages !",
                              "Ó Fezes !", Icon_Error);
        return;
    }
    if (prg == 1) {
        Place_Mirrored_Prg_Page();
    } else {
        Copy_From_Image(Cpu_Memory, 0x8000, 0, 2 * Prg_Page_Size);
    }
    Place_Last_Chr_Bank();
    Finish_Mount();
}

void Mount_Mapper3() {
    const int prg = Rom_Header.Prg_Pages;
    const int chr = Rom_Header.Chr_Pages;
    if (prg < 1 || prg > 8) {
        Services->Message_Box("Velnor 32 não sabe como lidar com ROMs com " + std::to_string(prg) +
                                  " páginas de PRG !",
                              "Ah não...", Icon_Error);
        return;
    }
    if (chr < 1 || chr > 8) {
        Services->Message_Box("Velnor 32 não sabe como lidar com ROMs com " + std::to_string(chr) +
                                  " páginas de CHR !",
                              "Puta merda !", Icon_Error);
        return;
    }
    // Without bank switching the first page sits at 0x8000 and the last at
    // 0xC000, where the vectors are; two pages make one 32 KiB block.
    if (prg == 1) {
        Place_Mirrored_Prg_Page();
    } else {
        Place_Prg_Page(0, 0x8000);
        Place_Prg_Page(prg - 1, 0xC000);
    }
    // More than two CHR pages: the first bank (right after the PRG data) is
    // placed, four pages included; the name tables are left alone.
    if (chr <= 2) {
        Place_Last_Chr_Bank();
    } else {
        Place_Chr_Bank(static_cast<int64_t>(prg) * Prg_Page_Size);
    }
    Finish_Mount();
}
