// Battery-backed cartridge RAM on disk: `<rom name>.sav` beside the
// cartridge file (rom name = the file name without ".nes"), or, when that
// folder can't be written, in the saves folder ($XDG_DATA_HOME/velnor32/saves,
// else ~/.local/share/velnor32/saves). Saving writes a temporary file of one
// fixed name in the same folder, flushes it to the disk and renames it over
// the old save, so a crash or power loss leaves the old save or the new one,
// never half of one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nes {

// Fills `ram` from the save of the cartridge at `rom_path`. When both places
// hold one, the newer wins. A missing file, or one whose size differs from
// `ram`, leaves `ram` untouched and returns false.
bool Load_Battery_File(const std::string& rom_path, std::span<uint8_t> ram);

// Writes `ram` as the save of the cartridge at `rom_path`; `where` gets the
// path written. False when neither place could be written.
bool Save_Battery_File(const std::string& rom_path, std::span<const uint8_t> ram, std::string* where = nullptr);

// The saves folder used when the cartridge's own folder can't be written.
std::string Battery_Saves_Folder();

}  // namespace nes
