// NES_Hardware: what a CPU read or write of one address means (RAM mirrors,
// PPU registers, sprite DMA, joypad port, cartridge ROM). Only the interpreter
// calls these; everything else touches Cpu_Memory directly.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"

void Bus_Write(int32_t address, Cell value);
Cell Bus_Read(int32_t address);
