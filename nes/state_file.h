// Save-state files: the bytes of Console::Save_State wrapped with a magic, a
// format version, the cartridge's CRC and a CRC of the payload, written
// atomically (temporary file, fsync, rename). Reading never trusts the file:
// a short, damaged or foreign file is refused with a sentence, never a crash.
//
// Slots: 10 per cartridge, in a "states" folder beside the settings file,
// named "<cartridge file name without extension>-<CRC as 8 hex digits>.slot<N>.vst"
// (N = 1..10), so two cartridges with the same name never share slots.
//
// A state loaded from a file leaves the board's battery RAM as it is: the
// player's saved games outlive an older state. Rewind and run-ahead go
// through Console::Load_State directly and restore everything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nes {

class Console;

inline constexpr char State_File_Magic[8] = {'V', 'E', 'L', 'N', 'O', 'R', 'S', 'T'};
inline constexpr uint32_t State_File_Version = 1;
inline constexpr int State_Slots = 10;

// Header (little-endian): magic[8], version u32, cartridge CRC u32,
// payload size u32, payload CRC u32, then the payload.
inline constexpr size_t State_File_Header_Size = 24;

std::vector<uint8_t> Encode_State_File(uint32_t cartridge_crc, const std::vector<uint8_t>& payload);
// Checks magic, version, CRCs and sizes; the payload goes to `payload`.
bool Decode_State_File(const uint8_t* data, size_t size, uint32_t cartridge_crc,
                       std::vector<uint8_t>& payload, std::string& error);

// Whole-file helpers. Writing goes through "<path>.tmp-<pid>" which replaces
// `path` only once its bytes are on disk; a failed write leaves the old file.
bool Write_File_Atomically(const std::string& path, const void* data, size_t size, std::string& error);
bool Read_File(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The console's state to / from a file. Loading refuses another cartridge's
// state and a newer format, keeps battery RAM, and leaves the console as it
// was when refused.
bool Save_State_File(Console& console, const std::string& path, std::string& error);
bool Load_State_File(Console& console, const std::string& path, std::string& error);

// "<settings_folder>/states/<name>-<CRC>.slot<N>.vst" for slot 1..10; `rom_path`
// gives the name. Empty for a slot out of range.
std::string State_Slot_Path(const std::string& settings_folder, const std::string& rom_path,
                            uint32_t cartridge_crc, int slot);

}  // namespace nes
