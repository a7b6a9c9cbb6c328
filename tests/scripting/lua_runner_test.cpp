// Lua scripts through velnor-run: each row is a script, the runner's extra
// arguments, what it prints on standard output, its exit status and a piece
// of its standard error. The cartridge is our own lua_target.nes (frame
// counter at $10 from its NMI handler, pad 1 at $11, $31 copied to $30
// every frame, known first bytes of PRG-ROM and CHR-ROM).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "nes/cheats.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_folder.h"

namespace {

#ifdef VELNOR_RUN

struct Script_Case {
    const char* Name;
    std::string Script;
    std::string Arguments;  // before the ROM
    std::string Out;        // standard output, exactly
    int Status = 0;
    std::string Err_Has{};  // a piece of standard error ("" when it must be empty)
};

void PrintTo(const Script_Case& c, std::ostream* os) { *os << c.Name; }

std::string Target() { return std::string(VELNOR_NES_TEST_ROM_DIR) + "/lua_target.nes"; }

// A 6-letter Game Genie code that makes $8000 read `value`.
std::string Genie(uint8_t value) {
    nes::Cheat cheat;
    cheat.Address = 0x8000;
    cheat.Value = value;
    cheat.Game_Genie = true;
    return nes::Game_Genie_Code(cheat);
}

// Frames until the program has turned its NMI on (it waits for two vertical blanks).
const std::string Warm_Up = "for i = 1, 4 do emu.frameadvance() end\n";

std::vector<Script_Case> Cases() {
    return {
        // ---- print, the main loop, --frames ----
        {"PrintJoinsWithTabs", "print('hello', 1, nil, true, 2.5)\nprint()", "", "hello\t1\tnil\ttrue\t2.5\n\n"},
        {"EachFrameAdvanceRunsOneFrame",
         Warm_Up + "local f, c = emu.framecount(), memory.readbyte(0x10)\n"
                   "for i = 1, 10 do emu.frameadvance() end\n"
                   "print(emu.framecount() - f, (memory.readbyte(0x10) - c) % 256)",
         "", "10\t10\n"},
        {"FramesCapsAnEndlessScript", "while true do print(emu.framecount()) emu.frameadvance() end", "--frames 4",
         "0\n1\n2\n3\n"},
        {"ScriptThatNeverAdvancesRunsNoFrame", "print(emu.framecount())", "--frames 100", "0\n"},
        // ---- joypad ----
        {"JoypadSetPressesForOneFrame",
         Warm_Up + "joypad.set(1, {A = true, right = true})\nemu.frameadvance()\n"
                   "local p = joypad.get(1)\n"
                   "print(p.A, p.B, p.select, p.start, p.up, p.down, p.left, p.right, string.format('%02X', memory.readbyte(0x11)))\n"
                   "emu.frameadvance()\nprint(joypad.get(1).A, string.format('%02X', memory.readbyte(0x11)))",
         "", "true\tfalse\tfalse\tfalse\tfalse\tfalse\tfalse\ttrue\t81\nfalse\t00\n"},
        {"JoypadSetFalseReleasesWhatThePlayerHolds",
         Warm_Up + "joypad.set(1, {A = false})\nemu.frameadvance()\nprint(joypad.get(1).A)\n"
                   "emu.frameadvance()\nprint(joypad.get(1).A, joypad.get(1).B)",
         "--hold A@0-100", "false\ntrue\tfalse\n"},
        {"JoypadPortOutOfRange", "joypad.get(5)", "", "", 6, "bad argument #1 to 'get' (the pad is 1, 2, 3 or 4)"},
        // ---- memory ----
        {"ReadWriteBytesAndWords",
         Warm_Up + "memory.writebyte(0x31, 0xAB)\nemu.frameadvance()\n"
                   "print(memory.readbyte(0x30), memory.readbytesigned(0x30), string.format('%04X %04X', "
                   "memory.readword(0xFFFC), memory.readword(0xFFFC, 0xFFFD)))\n"
                   "memory.writebyte(0x0831, 7)\nprint(memory.readbyte(0x31))",
         "", "171\t-85\t8000 8000\n7\n"},
        {"RegistersReadAndPcSet",
         "memory.setregister('pc', 0x8000)\nprint(string.format('%04X', memory.getregister('pc')))\n"
         "print(math.type(memory.getregister('a')), memory.getregister('s') <= 255, memory.getregister('p') & 0x20)",
         "", "8000\ninteger\ttrue\t32\n"},
        {"UnknownRegister", "\nmemory.getregister('q')", "", "", 6,
         "script.lua:2: bad argument #1 to 'getregister' (a register is a, x, y, s, p or pc)"},
        {"RegisterExecCallsAtTheAddressUntilRemoved",
         Warm_Up + "local hits, last, width = 0, nil, nil\nlocal nmi = memory.readword(0xFFFA)\n"
                   "memory.registerexec(nmi, function(address, size) hits = hits + 1 last = address width = size end)\n"
                   "for i = 1, 5 do emu.frameadvance() end\nprint(hits, last == nmi, width)\n"
                   "memory.registerexec(nmi, nil)\nfor i = 1, 3 do emu.frameadvance() end\nprint(hits)",
         "", "5\ttrue\t1\n5\n"},
        {"RegisterExecOverARange",
         Warm_Up + "local seen = {}\n"
                   "memory.registerexec(0x8000, 0x8000, function(a) seen[a] = true end)\n"
                   "emu.frameadvance()\nlocal n = 0 for _ in pairs(seen) do n = n + 1 end\n"
                   "print(n > 3, seen[memory.readword(0xFFFA)])",
         "", "true\ttrue\n"},
        // ---- emu ----
        {"SoftResetRestartsTheProgram",
         Warm_Up + "print(memory.readbyte(0x10) > 0)\nemu.softreset()\nemu.frameadvance()\nprint(memory.readbyte(0x10))",
         "", "true\n0\n"},
        {"PowerOnRestartsTheProgram",
         Warm_Up + "emu.poweron()\nemu.frameadvance()\nprint(memory.readbyte(0x10), memory.readbyte(0x30))", "",
         "0\t0\n", 0, "Powered off and on again."},
        {"MessageToStandardErrorAndPauseHarmless", "emu.pause()\nemu.message('halfway there')\nprint('after')", "",
         "after\n", 0, "halfway there"},
        {"GameGenieAddedAndDeleted",
         "print(memory.readbyte(0x8000))\nprint(emu.addgamegenie('" + Genie(0xEA) + "'))\n"
         "print(memory.readbyte(0x8000))\nprint(emu.delgamegenie('" + Genie(0xEA) + "'), emu.delgamegenie('" +
             Genie(0xEA) + "'))\nprint(memory.readbyte(0x8000), emu.addgamegenie('QQQ'), emu.addgamegenie('8000:01'))",
         "", "120\ntrue\n234\ntrue\tfalse\n120\tfalse\tfalse\n"},
        // ---- savestate ----
        {"SavestateInMemoryRoundTrip",
         Warm_Up + "local s = savestate.create()\nsavestate.save(s)\nlocal a = memory.readbyte(0x10)\n"
                   "for i = 1, 5 do emu.frameadvance() end\nsavestate.load(s)\nprint((memory.readbyte(0x10) - a) % 256)\n"
                   "emu.frameadvance()\nprint((memory.readbyte(0x10) - a) % 256)",
         "", "0\n1\n", 0, "State loaded."},
        {"SavestateNeverSaved", "savestate.load(savestate.object())", "", "", 6,
         "script.lua:1: savestate.load: the state was never saved"},
        // ---- rom, ppu ----
        {"RomIsTheFileAndPpuItsMemory",
         "print(rom.readbyte(0), rom.readbyte(3), rom.readbyte(4), rom.readbyte(5), rom.readbyte(16), "
         "rom.readbyte(16 + 32768), rom.readbyte(16 + 32768 + 8192))\nprint(ppu.readbyte(0), ppu.readbyte(1), ppu.readbyte(0x4001))",
         "", "78\t26\t2\t1\t120\t18\t-1\n18\t52\t52\n"},
        // ---- gui, bit ----
        {"GuiTakesColoursInEveryForm",
         "gui.text(10, 10, 'hi', 'red', '#00000080')\ngui.pixel(1, 1, 0xFF0000FF)\ngui.box(0, 0, 9, 9, {r = 1, g = 2, b = 3}, 'clear')\n"
         "gui.line(0, 0, 255, 239)\nprint('drawn')",
         "", "drawn\n"},
        {"GuiUnknownColour", "gui.text(10, 10, 'hi', 'nocolour')", "", "", 6,
         "script.lua:1: bad argument #4 to 'text' (unknown colour 'nocolour')"},
        {"BitLibraryOfLua51",
         "print(bit.band(0xF0, 0x3C), bit.bor(1, 2, 4), bit.bxor(0xFF, 0x0F), bit.lshift(1, 4), bit.rshift(0x80000000, 31), "
         "bit.band(-1, 0xFF), bit.lshift(1, 31), bit.rshift(-1, 28))",
         "", "48\t7\t240\t16\t1\t255\t-2147483648\t15\n"},
        // ---- the sandbox ----
        {"NoOs", "os.execute('true')", "", "", 6, "script.lua:1: attempt to index a nil value (global 'os')"},
        {"NoIo", "local f = io.open('/etc/passwd')", "", "", 6, "script.lua:1: attempt to index a nil value (global 'io')"},
        {"NoRequire", "require('socket')", "", "", 6, "script.lua:1: attempt to call a nil value (global 'require')"},
        {"NoDofile", "dofile('/etc/passwd')", "", "", 6, "attempt to call a nil value (global 'dofile')"},
        {"NoLoadfile", "loadfile('/etc/passwd')", "", "", 6, "attempt to call a nil value (global 'loadfile')"},
        {"OnlyTheseLibraries",
         "print(package, debug, os, io, coroutine, utf8)\nprint(type(string.format), type(table.concat), math.floor(2.5))",
         "", "nil\tnil\tnil\tnil\tnil\tnil\nfunction\tfunction\t2\n"},
        {"LoadTakesTextNotBytecode",
         "print(load('return 1 + 2')())\nlocal f, why = load(string.dump(function() return 1 end))\nprint(f, why)", "",
         "3\nnil\tattempt to load a binary chunk (mode is 't')\n"},
        // ---- the time limit ----
        {"EndlessMainChunkStopped", "local n = 0\nwhile true do n = n + 1 end", "--script-time-limit 0.2", "", 6,
         "script.lua:2: the script ran 0.2 s without emu.frameadvance and was stopped"},
        {"PcallCannotSwallowTheStop", "while true do pcall(function() while true do end end) end", "--script-time-limit 0.2",
         "", 6, "the script ran 0.2 s without emu.frameadvance and was stopped"},
        {"EndlessCallbackStopped",
         Warm_Up + "memory.registerexec(memory.readword(0xFFFA), function()\n  while true do end\nend)\n"
                   "for i = 1, 3 do emu.frameadvance() end\nprint('never')",
         "--script-time-limit 0.2", "", 6, "script.lua:3: a memory callback ran 0.2 s without emu.frameadvance and was stopped"},
        {"LimitResetsAtEachFrame", "for i = 1, 3 do local t = 0 for j = 1, 200000 do t = t + j end emu.frameadvance() end print('done')",
         "--script-time-limit 5", "done\n"},
        // ---- errors ----
        {"RuntimeErrorNamesItsLine", "print('before')\nlocal x = nil\nprint(x.y)", "", "before\n", 6,
         "script.lua:3: attempt to index a nil value (local 'x')"},
        {"ErrorAfterFrames", "emu.frameadvance()\nemu.frameadvance()\nerror('boom')", "", "", 6, "script.lua:3: boom"},
        {"SyntaxError", "print(", "", "", 6, "script.lua:1: unexpected symbol near <eof>"},
        {"CallbackErrorStopsTheScript",
         Warm_Up + "memory.registerexec(memory.readword(0xFFFA), function()\n  error('in the handler')\nend)\n"
                   "for i = 1, 3 do emu.frameadvance() end\nprint('never')",
         "", "", 6, "script.lua:3: in the handler"},
        {"FrameAdvanceNotInACallback",
         Warm_Up + "memory.registerexec(memory.readword(0xFFFA), function() emu.frameadvance() end)\n"
                   "emu.frameadvance() emu.frameadvance()",
         "", "", 6, "emu.frameadvance cannot be called from a memory callback"},
        {"RangeOutsideTheAddressSpace", "memory.registerexec(0xFFFF, 2, function() end)", "", "", 6,
         "the range must lie within $0000-$FFFF"},
    };
}

// With the console's access watch and memory editor (nes/watch.h): reads and
// writes watched on the real bus, every register set, any CPU address written.
std::vector<Script_Case> Console_Hook_Cases() {
    return {
        {"RegisterWriteSeesTheReadModifyWrite",
         Warm_Up + "local n, last = 0, nil\nmemory.registerwrite(0x10, function(a, s, v) n = n + 1 last = v end)\n"
                   "for i = 1, 5 do emu.frameadvance() end\nprint(n, last == memory.readbyte(0x10))",
         "", "10\ttrue\n"},  // INC writes twice: the old byte, then the new one
        {"RegisterReadOncePerFrame",
         Warm_Up + "local n = 0\nmemory.registerread(0x12, function() n = n + 1 end)\n"
                   "for i = 1, 5 do emu.frameadvance() end\nmemory.registerread(0x12, nil)\nemu.frameadvance()\nprint(n)",
         "", "5\n"},
        {"EveryRegisterSet",
         "for _, r in ipairs({'a', 'x', 'y', 's'}) do memory.setregister(r, 0x42) end\n"
         "print(memory.getregister('a'), memory.getregister('x'), memory.getregister('y'), memory.getregister('s'))",
         "", "66\t66\t66\t66\n"},
        {"WriteByteReachesPrgRom", "memory.writebyte(0x8000, 0xEA)\nprint(memory.readbyte(0x8000))", "", "234\n"},
    };
}

std::vector<Script_Case> All_Cases() {
    std::vector<Script_Case> all = Cases();
    for (Script_Case& c : Console_Hook_Cases()) all.push_back(std::move(c));
    return all;
}

class Lua_Runner : public ::testing::TestWithParam<Script_Case> {};

TEST_P(Lua_Runner, PrintsAndEndsAsExpected) {
    const Script_Case& c = GetParam();
    Temp_Folder folder;
    const std::string script = folder.Write("script.lua", c.Script);
    const std::string command = std::string(VELNOR_RUN) + " --machine nes --script " + script + " " + c.Arguments + " " +
                                Target() + " >" + folder.Path() + "/out.txt 2>" + folder.Path() + "/err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = folder.Read("err.txt");
    EXPECT_EQ(WEXITSTATUS(status), c.Status) << err;
    EXPECT_EQ(folder.Read("out.txt"), c.Out) << err;
    if (c.Err_Has.empty()) EXPECT_EQ(err, "");
    else EXPECT_NE(err.find(c.Err_Has), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Lua_Runner, ::testing::ValuesIn(All_Cases()),
                         [](const auto& info) { return Case_Name(info.param.Name); });

// The runner's own refusals around a script.
struct Refusal {
    const char* Name;
    std::string Arguments;
    int Status;
    std::string Err_Has;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.Name; }

class Lua_Runner_Refusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(Lua_Runner_Refusal, SaysWhy) {
    const Refusal& c = GetParam();
    Temp_Folder folder;
    folder.Write("ok.lua", "print('ran')");
    std::string arguments = c.Arguments;
    for (size_t at; (at = arguments.find("DIR")) != std::string::npos;) arguments.replace(at, 3, folder.Path());
    const std::string command = std::string(VELNOR_RUN) + " " + arguments + " " + Target() + " >" + folder.Path() +
                                "/out.txt 2>" + folder.Path() + "/err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string err = folder.Read("err.txt");
    EXPECT_EQ(WEXITSTATUS(status), c.Status) << err;
    EXPECT_EQ(folder.Read("out.txt"), "");
    EXPECT_NE(err.find(c.Err_Has), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Lua_Runner_Refusal,
    ::testing::Values(Refusal{"MissingScript", "--machine nes --script DIR/none.lua", 6, "none.lua does not exist"},
                      Refusal{"ScriptIsAFolder", "--machine nes --script DIR", 6, "is a folder"},
                      Refusal{"ClassicMachine", "--script DIR/ok.lua", 2, "--script needs --machine nes"},
                      Refusal{"BadTimeLimit", "--machine nes --script DIR/ok.lua --script-time-limit 0", 2,
                              "bad --script-time-limit: 0"}),
    [](const auto& info) { return Case_Name(info.param.Name); });

#endif

}  // namespace

namespace {

#ifdef VELNOR_RUN
// --png shows what the last frame showed: the picture with the script's
// drawing over it; the same run without drawing writes the game's picture.
TEST(Lua_Runner_Png, HoldsTheScriptsDrawing) {
    Temp_Folder folder;
    const std::string plain = folder.Write("plain.lua", "for i = 1, 3 do emu.frameadvance() end");
    const std::string drawn =
        folder.Write("drawn.lua", "for i = 1, 3 do emu.frameadvance() end\ngui.box(0, 0, 255, 239, 'red', 'red')");
    const std::string target = std::string(VELNOR_NES_TEST_ROM_DIR) + "/lua_target.nes";
    for (const std::string& name : {std::string("plain"), std::string("drawn")}) {
        const std::string command = std::string(VELNOR_RUN) + " --machine nes --script " + folder.Path() + "/" + name +
                                    ".lua --png " + folder.Path() + "/" + name + ".png " + target + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
    }
    const std::string a = folder.Read("plain.png"), b = folder.Read("drawn.png");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
}
#endif

}  // namespace
