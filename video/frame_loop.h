// The frame loop: runs the CPU in slices of eight scanlines until Pause_Flag is
// set. Its counters belong to one run, so a run started from inside a yield of
// another has its own.
#pragma once

#include <cstdint>

void Frame_Loop();

// Slices run since program start, across all runs (the runner counts frames by it).
extern int64_t Slices_Run;
// Frames drawn since program start, across all runs.
extern int64_t Frames_Drawn;
// CPU cycles spent since program start, across all runs: each Run_Cpu call
// adds its budget minus its result, so counting costs nothing per instruction.
extern int64_t Cpu_Cycles_Run;
