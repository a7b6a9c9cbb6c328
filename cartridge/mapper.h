// Mapper check and ROM mounting: places a loaded cartridge into CPU and PPU
// memory once (there is no bank switching), resets the CPU, and puts the
// Emulation menu into its Mounted state.
#pragma once

#include <string>

void Rcheck_Mapper();
void Mount_Mapper0();
void Mount_Mapper3();

// Address shown at the end of the unsupported-mapper message (a build setting).
extern const char* const Unsupported_Rom_Address;
