// What a Lua script costs a frame on the demo cartridge: the play session's
// frame alone (0), with a script that only calls emu.frameadvance (1), and
// with one memory.registerexec callback on the NMI handler's first
// instruction (2), which makes the console call its hook before every
// instruction while the callback exists. 1 and 2 run the frame inside
// emu.frameadvance as the runner does; 3 and 4 are 1 and 2 as the window
// runs them (Nes_Player::Run_One_Frame), the script yielding at every frame
// (a C++ exception each in Debian's C++ build of Lua).
//
// Instructions a frame (frames 601-1200): run each BM_Script_Frame_Count
// case under `valgrind --tool=callgrind` and divide the difference of the
// 1200- and 600-frame totals by 600.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "scripting/lua_script.h"
#include "scripting/memory_watch.h"
#include "scripting/overlay.h"
#include "session/play_session.h"

namespace {

// The demo with the mode's script, its frames run while `more` says so.
// False with `error` when the cartridge or the script would not run.
bool Run_Script_Frames(int mode, const std::function<bool()>& more, std::string& error) {
    session::Play_Session play;
    play.Set_Battery_Files(false);
    play.Set_Cheat_Files(false);
    play.Set_Rewind(false);
    if (!play.Open(VELNOR_DEMO_ROM, error)) return false;
    scripting::Overlay overlay;
    auto watches = scripting::Make_Watch_Source(play.Console());
    scripting::Lua_Script script(play, *watches, overlay, {});
    if (mode > 0) {
        const bool callback = mode == 2 || mode == 4;
        const std::string text = !callback ? "while true do emu.frameadvance() end"
                                           : "local n = 0\n"
                                             "memory.registerexec(memory.readword(0xFFFA), function() n = n + 1 end)\n"
                                             "while true do emu.frameadvance() end";
        if (!script.Load_Text(text, "bench.lua", error)) return false;
    }
    if (mode == 1 || mode == 2) {
        script.Frame_Runner = [&] {
            session::Frame_Input input;
            script.Before_Frame(input);
            play.Run_Frame(input);
            script.After_Frame(input);
            return more();
        };
        if (more() && script.Resume() != scripting::Script_State::Wants_Frame) {
            error = script.Error();
            return false;
        }
        return true;
    }
    while (more()) {
        session::Frame_Input input;
        if (mode > 0) {
            if (script.Resume() != scripting::Script_State::Wants_Frame) {
                error = script.Error();
                return false;
            }
            script.Before_Frame(input);
        }
        play.Run_Frame(input);
        if (mode > 0) {
            script.After_Frame(input);
            benchmark::DoNotOptimize(script.Take_Pause_Request());
        }
    }
    return true;
}

void BM_Script_Frames(benchmark::State& state) {
    std::string error;
    if (!Run_Script_Frames(int(state.range(0)), [&] { return state.KeepRunning(); }, error))
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_Script_Frames)->ArgName("script")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// A fixed number of frames (the second argument) in one pass, for
// instruction counts under callgrind, which times would not give: the
// difference between the 600 and the 1200 frames' counts is what frames
// 601-1200 cost in each mode, the setup left out.
void BM_Script_Frame_Count(benchmark::State& state) {
    for (auto _ : state) {
        int64_t left = state.range(1);
        std::string error;
        if (!Run_Script_Frames(int(state.range(0)), [&] { return left-- > 0; }, error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_Script_Frame_Count)
    ->ArgNames({"script", "frames"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int mode = 0; mode <= 4; ++mode)
            for (const int frames : {600, 1200}) b->Args({mode, frames});
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
