// Declaraciones: the iNES loader and the two mount operations.
#pragma once

#include "machine/machine_state.h"

// Reads Rom_Info.Directory + Rom_Info.File_Name. Returns -1 when the file was
// read and its header is valid, 0 otherwise. Read_Data set: also loads the PRG
// and CHR data into Rom_Image and reports read failures in a message box.
Flag Load_Rom_File(Flag Read_Data);

// Largest image a valid header can describe (255 PRG + 255 CHR pages).
constexpr int32_t Max_Rom_Data_Size = (255 * 16 + 255 * 8) * 1024;
