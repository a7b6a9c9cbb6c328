// The headless runner as a program: exit codes with their messages, the trace
// line format, the statistics, --pc, --hold and the PNG it writes. The
// cartridges are tiny mapper-0 images assembled here byte by byte.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

#ifdef VELNOR_RUN

// PRG at 0xC000 (mirrored at 0x8000), reset vector 0xC000, NMI vector 0xC0F0.
const std::vector<std::pair<int, std::vector<int>>> Program = {
    {0xC000, {0xA9, 0x08,          // LDA #$8
              0x8D, 0x01, 0x20,    // STA $2001      background on
              0xA2, 0x00,          // LDX #$0
              0xE8,                // INX
              0x4C, 0x07, 0xC0}},  // JMP $C007
    {0xC010, {0xA0, 0x07,          // LDY #$7        entry for --pc
              0x4C, 0x12, 0xC0}},  // JMP $C012
    {0xC020, {0xA9, 0x01,          // LDA #$1
              0x8D, 0x16, 0x40,    // STA $4016      strobe
              0xAD, 0x16, 0x40,    // LDA $4016      button A
              0x85, 0x00,          // STA $0
              0x4C, 0x20, 0xC0}},  // JMP $C020
    {0xC040, {0x02}},              // undefined opcode
    {0xC0F0, {0x40}},              // RTI
};

struct Result {
    int Status = -1;
    std::string Out, Err;
};

class Runner_Test : public ::testing::Test {
protected:
    std::filesystem::path Folder;

    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() / ("velnor_runner_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    std::string Write_Rom(const std::string& name, char magic_last = 'S', int flags_6 = 0) {
        std::vector<char> bytes(16 + 16384 + 8192, 0);
        bytes[0] = 'N';
        bytes[1] = 'E';
        bytes[2] = magic_last;
        bytes[3] = 0x1A;
        bytes[4] = 1;
        bytes[5] = 1;
        bytes[6] = char(flags_6);
        for (const auto& [address, code] : Program)
            for (size_t i = 0; i < code.size(); ++i) bytes[16 + (address - 0xC000) + i] = char(code[i]);
        bytes[16 + 0x3FFA] = char(0xF0);
        bytes[16 + 0x3FFB] = char(0xC0);
        bytes[16 + 0x3FFC] = 0x00;
        bytes[16 + 0x3FFD] = char(0xC0);
        const std::filesystem::path path = Folder / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path.string();
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Result Run(const std::string& arguments) {
        const std::filesystem::path err = Folder / "stderr.txt";
        const std::string command = std::string(VELNOR_RUN) + " " + arguments + " 2>" + err.string();
        Result r;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.Out.append(buffer, n);
        const int status = pclose(pipe);
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Err = Read(err);
        return r;
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::map<std::string, std::string> Stats(const std::string& out) {
        std::map<std::string, std::string> stats;
        for (const std::string& line : Lines(out)) {
            const size_t colon = line.find(": ");
            if (colon != std::string::npos) stats[line.substr(0, colon)] = line.substr(colon + 2);
        }
        return stats;
    }
    static std::string Padded(std::string line) {
        line.resize(32, ' ');
        return line;
    }
};

TEST_F(Runner_Test, RunsTheFramesAndReportsStatistics) {
    const std::string rom = Write_Rom("loop.nes");
    const Result r = Run("--frames 5 --stats " + rom);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const auto stats = Stats(r.Out);
    EXPECT_EQ(Lines(r.Out).size(), 6u);
    EXPECT_EQ(stats.at("frames"), "5");
    EXPECT_EQ(stats.at("drawn_frames"), "5");
    const long cycles = std::stol(stats.at("cpu_cycles"));
    EXPECT_GE(cycles, 5 * 22016);  // every slice overruns its budget a little
    EXPECT_LE(cycles, 5 * 22016 + 3);
    EXPECT_GT(std::stol(stats.at("instructions")), 5 * 22016 / 3);
    EXPECT_EQ(stats.count("seconds"), 1u);
    EXPECT_GT(std::stod(stats.at("frames_per_second")), 0.0);

    const Result skipped = Run("--frames 6 --skip 3 --stats " + rom);
    EXPECT_EQ(Stats(skipped.Out).at("drawn_frames"), "2");
}

TEST_F(Runner_Test, DefaultsRunSixtyFramesDrawingEachAndListTheStatisticsInOrder) {
    const std::string rom = Write_Rom("loop.nes");
    const Result r = Run("--stats " + rom);
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    const std::vector<std::string> names = {"frames",     "drawn_frames", "instructions",
                                            "cpu_cycles", "seconds",      "frames_per_second"};
    ASSERT_EQ(lines.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lines[i].rfind(names[i] + ": ", 0), 0u) << lines[i];
    const auto stats = Stats(r.Out);
    EXPECT_EQ(stats.at("frames"), "60");
    EXPECT_EQ(stats.at("drawn_frames"), "60");
    EXPECT_GE(std::stol(stats.at("cpu_cycles")), 60 * 22016);
}

TEST_F(Runner_Test, TraceShowsEachInstructionBeforeItRuns) {
    const std::string rom = Write_Rom("loop.nes");
    const std::filesystem::path trace = Folder / "trace.txt";
    const Result r = Run("--frames 1 --stats --trace " + trace.string() + " " + rom);
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(Read(trace));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], Padded("C000 A9 08    : LDA #$8") + "A:00 X:00 Y:00 P:00 SP:FF");
    EXPECT_EQ(lines[1], Padded("C002 8D 01 20 : STA $2001") + "A:08 X:00 Y:00 P:00 SP:FF");
    EXPECT_EQ(lines[2], Padded("C005 A2 00    : LDX #$0") + "A:08 X:00 Y:00 P:00 SP:FF");
    EXPECT_EQ(lines[3], Padded("C007 E8       : INX ") + "A:08 X:00 Y:00 P:02 SP:FF");
    EXPECT_EQ(lines[4], Padded("C008 4C 07 C0 : JMP $C007") + "A:08 X:01 Y:00 P:00 SP:FF");
    EXPECT_EQ(lines[5], Padded("C007 E8       : INX ") + "A:08 X:01 Y:00 P:00 SP:FF");
    EXPECT_EQ(std::to_string(lines.size()), Stats(r.Out).at("instructions"));
}

TEST_F(Runner_Test, PcStartsTheProgramElsewhere) {
    const std::string rom = Write_Rom("loop.nes");
    const std::filesystem::path trace = Folder / "trace.txt";
    const Result r = Run("--frames 1 --pc C010 --trace " + trace.string() + " " + rom);
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(Read(trace));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], Padded("C010 A0 07    : LDY #$7") + "A:00 X:00 Y:00 P:00 SP:FF");
    EXPECT_EQ(lines[1], Padded("C012 4C 12 C0 : JMP $C012") + "A:00 X:00 Y:07 P:00 SP:FF");
}

TEST_F(Runner_Test, HoldPressesButtonsDuringItsFrames) {
    const std::string rom = Write_Rom("pad.nes");
    const std::filesystem::path trace = Folder / "trace.txt";
    // Frame 1 of 0..2 only: the reads after STA $4016 give 0x41 only then.
    const Result r = Run("--frames 3 --pc C020 --hold B,A@1-1 --trace " + trace.string() + " " + rom);
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<std::string> values;
    for (const std::string& line : Lines(Read(trace)))
        if (line.rfind("C028", 0) == 0) values.push_back(line.substr(32, 4));
    ASSERT_GT(values.size(), 100u);
    const size_t third = values.size() / 3;
    EXPECT_EQ(values.front(), "A:40");
    EXPECT_EQ(values[third + third / 2], "A:41");
    EXPECT_EQ(values.back(), "A:40");
    size_t changes = 0;
    for (size_t i = 1; i < values.size(); ++i) changes += values[i] != values[i - 1];
    EXPECT_EQ(changes, 2u);
}

// Minimal PNG reader for the runner's stored-block files.
struct Png {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Raw;
    bool Crc_Ok = true, Adler_Ok = false;
};

uint32_t Be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

uint32_t Crc(const std::string& s, size_t at, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= uint8_t(s[at + i]);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0);
    }
    return ~c;
}

Png Parse_Png(const std::string& file) {
    Png png;
    if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return png;
    std::string zlib;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = Be32(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (Crc(file, at + 4, length + 4) != Be32(file, at + 8 + length)) png.Crc_Ok = false;
        if (type == "IHDR") {
            png.Width = int(Be32(file, at + 8));
            png.Height = int(Be32(file, at + 12));
            if (file[at + 16] != 8 || file[at + 17] != 2) png.Width = png.Height = -1;
        } else if (type == "IDAT") {
            zlib += file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    for (size_t at = 2; at + 5 <= zlib.size();) {
        const bool last = zlib[at] & 1;
        const size_t len = uint8_t(zlib[at + 1]) | size_t(uint8_t(zlib[at + 2])) << 8;
        png.Raw.insert(png.Raw.end(), zlib.begin() + long(at + 5), zlib.begin() + long(at + 5 + len));
        at += 5 + len;
        if (last) {
            uint32_t a = 1, b = 0;
            for (uint8_t v : png.Raw) {
                a = (a + v) % 65521;
                b = (b + a) % 65521;
            }
            png.Adler_Ok = at + 4 <= zlib.size() && Be32(zlib, at) == ((b << 16) | a);
            break;
        }
    }
    return png;
}

// Counts pixels of one colour; -1 if a row's filter byte is not 0.
long Pixels_Of(const Png& png, int r, int g, int b) {
    long n = 0;
    const size_t row = size_t(png.Width) * 3 + 1;
    for (int y = 0; y < png.Height; ++y) {
        if (png.Raw[size_t(y) * row] != 0) return -1;
        for (int x = 0; x < png.Width; ++x) {
            const uint8_t* p = &png.Raw[size_t(y) * row + 1 + size_t(x) * 3];
            n += p[0] == r && p[1] == g && p[2] == b;
        }
    }
    return n;
}

TEST_F(Runner_Test, PngHoldsTheShownPictureAtItsSize) {
    const std::string rom = Write_Rom("loop.nes");
    struct Case {
        std::string Video;
        int Width, Height;
    } cases[] = {{"2x-dirty", 512, 480}, {"2x", 512, 480}, {"1x", 256, 240}, {"direct", 256, 240}};
    for (const Case& c : cases) {
        const std::filesystem::path png_path = Folder / ("shot-" + c.Video + ".png");
        const Result r = Run("--frames 2 --video " + c.Video + " --png " + png_path.string() + " " + rom);
        EXPECT_EQ(r.Status, 0) << r.Err;
        const Png png = Parse_Png(Read(png_path));
        EXPECT_EQ(png.Width, c.Width) << c.Video;
        EXPECT_EQ(png.Height, c.Height) << c.Video;
        EXPECT_TRUE(png.Crc_Ok);
        EXPECT_TRUE(png.Adler_Ok);
        ASSERT_EQ(png.Raw.size(), size_t(c.Height) * (size_t(c.Width) * 3 + 1)) << c.Video;
        // Background on, empty name table and CHR: tile 0 in colour 0 everywhere.
        EXPECT_EQ(Pixels_Of(png, 0, 0, 128), long(c.Width) * c.Height) << c.Video;
    }
    // Background never switched on: the shown screen is black.
    const std::filesystem::path black = Folder / "black.png";
    EXPECT_EQ(Run("--frames 1 --pc C010 --png " + black.string() + " " + rom).Status, 0);
    const Png png = Parse_Png(Read(black));
    EXPECT_EQ(Pixels_Of(png, 0, 0, 0), 512L * 480);
}

TEST_F(Runner_Test, FatalInterpreterConditionExitsThreeAfterItsMessage) {
    const std::string rom = Write_Rom("fatal.nes");
    const Result r = Run("--frames 5 --pc C040 " + rom);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err,
              "Velnor 32: Oh my god ! O opcode: 2 was not yet emulated and doen't work with this version of Velnor 32 "
              "...\n");
}

TEST_F(Runner_Test, LoadAndMountFailuresExitTwoWithTheirMessages) {
    const std::string bad = Write_Rom("bad.nes", 'Z');
    Result r = Run(bad);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err,
              "Sorry: There's some fault trying to open this ROM (bad.nes), please check the path and the file "
              "itself.\n");

    r = Run((Folder / "missing.nes").string());
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err,
              "Sorry: There is some fault trying to open the ROM\n"
              "Sorry: There's some fault trying to open this ROM (missing.nes), please check the path and the file "
              "itself.\n");

    r = Run(Write_Rom("mmc1.nes", 'S', 0x10));
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err.rfind("This game will not run yet ;(: Sorry, but this version don't support Mapper # 1 ", 0), 0u)
        << r.Err;
}

TEST_F(Runner_Test, BadArgumentsPrintUsageAndExitTwo) {
    const std::string rom = Write_Rom("loop.nes");
    for (const std::string& arguments : std::vector<std::string>{
             "", "--frames", "--frames x " + rom, "--frames -1 " + rom, "--video 3x " + rom,
          "--pc XYZ " + rom, "--pc 10000 " + rom, "--hold Fire@0-1 " + rom, "--hold A@1 " + rom,
          "--bogus " + rom, rom + " " + rom}) {
        const Result r = Run(arguments);
        EXPECT_EQ(r.Status, 2) << arguments;
        EXPECT_NE(r.Err.find("usage: velnor-run"), std::string::npos) << arguments;
        EXPECT_EQ(r.Out, "") << arguments;
    }
}

#else

TEST(Runner_Test, NotBuilt) { GTEST_SKIP() << "velnor-run is not part of this build"; }

#endif

}  // namespace
