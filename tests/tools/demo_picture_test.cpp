// Whole-program checks of the demo cartridge: velnor-run plays it headless
// with buttons held on given frames and writes the last picture as a PNG;
// the test compares 8x8 areas of that picture with the tiles of the
// cartridge's own pattern data in the four fixed colours.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

// ---- A reader for the runner's PNG files ------------------------------------------
// The runner writes 8-bit RGB, no interlace, one zlib stream of stored
// (uncompressed) deflate blocks, filter 0 on every row. That is all this
// reader accepts; anything else is reported as an error, not guessed at.

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;  // Width * Height * 3

    uint32_t At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
        return (uint32_t(Rgb[i]) << 16) | (uint32_t(Rgb[i + 1]) << 8) | Rgb[i + 2];
    }
};

uint32_t Big_32(const std::vector<uint8_t>& b, std::size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

uint32_t Png_Crc(const uint8_t* data, std::size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Empty result = success; otherwise what was wrong with the file.
std::string Read_Png(const std::string& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open " + path;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return "no PNG signature";

    std::vector<uint8_t> zlib;
    bool header = false, end = false;
    for (std::size_t at = 8; !end;) {
        if (at + 12 > file.size()) return "truncated chunk";
        const uint32_t length = Big_32(file, at);
        if (at + 12 + length > file.size()) return "chunk longer than the file";
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const uint8_t* data = file.data() + at + 8;
        if (Png_Crc(file.data() + at + 4, length + 4) != Big_32(file, at + 8 + length)) return "bad CRC in " + type;
        if (type == "IHDR") {
            if (length != 13) return "bad IHDR length";
            const std::vector<uint8_t> h(data, data + 13);
            picture.Width = int(Big_32(h, 0));
            picture.Height = int(Big_32(h, 4));
            if (h[8] != 8 || h[9] != 2 || h[10] != 0 || h[11] != 0 || h[12] != 0)
                return "not 8-bit RGB without interlace";
            header = true;
        } else if (type == "IDAT") {
            zlib.insert(zlib.end(), data, data + length);
        } else if (type == "IEND") {
            end = true;
        }
        at += 12 + length;
    }
    if (!header) return "no IHDR";
    if (picture.Width <= 0 || picture.Height <= 0 || picture.Width > 4096 || picture.Height > 4096)
        return "unlikely size";

    if (zlib.size() < 2 || (zlib[0] & 0x0F) != 8 || ((zlib[0] << 8) | zlib[1]) % 31 != 0 || (zlib[1] & 0x20))
        return "bad zlib header";
    std::vector<uint8_t> raw;
    std::size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > zlib.size()) return "truncated deflate block";
        last = zlib[at] & 1;
        if (((zlib[at] >> 1) & 3) != 0) return "compressed deflate block (only stored blocks are read)";
        const unsigned len = zlib[at + 1] | (zlib[at + 2] << 8);
        const unsigned nlen = zlib[at + 3] | (zlib[at + 4] << 8);
        if ((len ^ 0xFFFFu) != nlen) return "LEN and NLEN disagree";
        at += 5;
        if (at + len > zlib.size()) return "stored block past the end";
        raw.insert(raw.end(), zlib.begin() + at, zlib.begin() + at + len);
        at += len;
    }
    if (at + 4 > zlib.size()) return "no Adler-32";
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    if (((b << 16) | a) != Big_32(zlib, at)) return "bad Adler-32";

    const std::size_t row_bytes = std::size_t(picture.Width) * 3;
    if (raw.size() != (row_bytes + 1) * picture.Height) return "image data of the wrong size";
    picture.Rgb.clear();
    for (int y = 0; y < picture.Height; ++y) {
        const auto row = raw.begin() + std::ptrdiff_t(y * (row_bytes + 1));
        if (*row != 0) return "row filter other than 0";
        picture.Rgb.insert(picture.Rgb.end(), row + 1, row + 1 + std::ptrdiff_t(row_bytes));
    }
    return "";
}

// ---- The cartridge's own tiles --------------------------------------------------------

constexpr uint32_t Colour[4] = {0x000080, 0x800000, 0x008000, 0x000000};
constexpr uint32_t Text_Colour = Colour[2];

std::vector<uint8_t> Demo_Chr() {
    std::ifstream in(VELNOR_DEMO_ROM, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 16 + 16384 + 8192) return {};
    return std::vector<uint8_t>(file.begin() + 16 + 16384, file.begin() + 16 + 16384 + 8192);
}

// Pixel value of tile t (pattern table 0) at column c, row r.
int Tile_Pixel(const std::vector<uint8_t>& chr, int t, int c, int r, bool mirrored = false) {
    const int bit = mirrored ? c : 7 - c;
    return ((chr[t * 16 + r] >> bit) & 1) | (((chr[t * 16 + r + 8] >> bit) & 1) << 1);
}

// ---- Running the cartridge ----------------------------------------------------------

class Demo_Picture_Test : public ::testing::Test {
protected:
    Temp_Folder Folder;
    std::vector<uint8_t> Chr = Demo_Chr();

    void SetUp() override { ASSERT_EQ(Chr.size(), 8192u) << "demo cartridge not built"; }

    // Runs velnor-run with extra arguments, reads its picture.
    Picture Run(const std::string& arguments, const std::string& video = "1x") {
        const std::string png = Folder.Path() + "/shot.png";
        std::remove(png.c_str());
        const std::string command = std::string("\"") + VELNOR_RUN + "\" --video " + video + " --png \"" + png +
                                    "\" " + arguments + " \"" + VELNOR_DEMO_ROM + "\" > \"" + Folder.Path() +
                                    "/out.txt\" 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command << "\n" << Folder.Read("out.txt");
        Picture picture;
        const std::string error = Read_Png(png, picture);
        EXPECT_EQ(error, "") << command;
        return picture;
    }

    // True when the 8x8 area at (x, y) shows tile t exactly.
    ::testing::AssertionResult Shows_Tile(const Picture& p, int x, int y, int t, bool mirrored = false) {
        if (x < 0 || y < 0 || x + 8 > p.Width || y + 8 > p.Height)
            return ::testing::AssertionFailure() << "area outside the picture";
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const uint32_t want = Colour[Tile_Pixel(Chr, t, c, r, mirrored)];
                if (p.At(x + c, y + r) != want)
                    return ::testing::AssertionFailure()
                           << "tile $" << std::hex << t << " at (" << std::dec << x << "," << y << "): pixel (" << c
                           << "," << r << ") is " << std::hex << p.At(x + c, y + r) << ", want " << want;
            }
        return ::testing::AssertionSuccess();
    }

    // Columns at which a row of the picture shows tile t at height y.
    std::vector<int> Find_Tile_In_Row(const Picture& p, int y, int t, bool mirrored = false) {
        std::vector<int> found;
        for (int x = 0; x + 8 <= p.Width; ++x)
            if (Shows_Tile(p, x, y, t, mirrored)) found.push_back(x);
        return found;
    }

    // Shows text in the text font starting at cell (column, row).
    ::testing::AssertionResult Shows_Text(const Picture& p, int column, int row, const std::string& text,
                                          int offset = 0) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto r = Shows_Tile(p, (column + int(i)) * 8, row * 8, (unsigned char)text[i] + offset);
            if (!r) return r << " (character " << i << " of \"" << text << "\")";
        }
        return ::testing::AssertionSuccess();
    }
};

// Facts from roms/README.md.
constexpr int Start_X = 124, Start_Y = 184;
constexpr int Player_Tile = 0x01, Second_Tile = 0x02;
constexpr int Title_Offset = 0x80;

TEST_F(Demo_Picture_Test, FirstScreenShowsTitleKeyMapAndPlayer) {
    const Picture p = Run("--frames 20");
    ASSERT_EQ(p.Width, 256);
    ASSERT_EQ(p.Height, 240);
    EXPECT_TRUE(Shows_Text(p, 7, 2, "  VELNOR 32 DEMO  ", Title_Offset));
    EXPECT_TRUE(Shows_Text(p, 5, 5, "PC KEY = JOYPAD BUTTON"));
    EXPECT_TRUE(Shows_Text(p, 3, 8, "ARROWS      MOVE"));
    EXPECT_TRUE(Shows_Text(p, 3, 10, "Z = A       MIRROR   OFF"));
    EXPECT_TRUE(Shows_Text(p, 3, 12, "X = B       TILE     ARROW"));
    EXPECT_TRUE(Shows_Text(p, 3, 14, "A = SELECT  SPRITES  ON"));
    EXPECT_TRUE(Shows_Text(p, 3, 16, "S = START   SCREEN 2"));
    EXPECT_TRUE(Shows_Tile(p, Start_X, Start_Y, Player_Tile));
    // The text colour: the top of the A of ARROWS (row 0, columns 2-4).
    EXPECT_EQ(p.At(3 * 8 + 3, 8 * 8), Text_Colour);
    EXPECT_EQ(p.At(3 * 8, 8 * 8), Colour[0]);
}

// Sprites at (0,0) are drawn but never erased, so the cartridge must not show
// sprites before its first sprite DMA: all four frame corners stay visible.
TEST_F(Demo_Picture_Test, FrameCornersAreNotCoveredByEarlySprites) {
    const Picture p = Run("--frames 20");
    EXPECT_TRUE(Shows_Tile(p, 0, 0, 0x08));
    EXPECT_TRUE(Shows_Tile(p, 31 * 8, 0, 0x0A));
    EXPECT_TRUE(Shows_Tile(p, 0, 29 * 8, 0x0C));
    EXPECT_TRUE(Shows_Tile(p, 31 * 8, 29 * 8, 0x0D));
}

TEST_F(Demo_Picture_Test, FrameCounterShowsHexDigitsThatChange) {
    auto digits = [&](const Picture& p) {
        std::string text;
        for (int i = 0; i < 4; ++i) {
            char found = '?';
            for (char ch : std::string("0123456789ABCDEF"))
                if (Shows_Tile(p, (9 + i) * 8, 27 * 8, (unsigned char)ch)) found = ch;
            text += found;
        }
        return text;
    };
    const Picture p40 = Run("--frames 40");
    const Picture p41 = Run("--frames 41");
    const Picture p57 = Run("--frames 57");
    EXPECT_TRUE(Shows_Text(p40, 3, 27, "FRAME"));
    const int at_40 = std::stoi(digits(p40), nullptr, 16);
    EXPECT_EQ(std::stoi(digits(p41), nullptr, 16), at_40 + 1) << digits(p40) << " " << digits(p41);
    EXPECT_EQ(std::stoi(digits(p57), nullptr, 16), at_40 + 17) << digits(p40) << " " << digits(p57);
}

TEST_F(Demo_Picture_Test, RightArrowMovesThePlayerOnePixelPerFrame) {
    const Picture p = Run("--frames 50 --hold Right@0-30");
    const std::vector<int> at = Find_Tile_In_Row(p, Start_Y, Player_Tile);
    ASSERT_EQ(at.size(), 1u);
    // Held for 31 frames, a few of them spent starting up.
    EXPECT_GE(at[0], Start_X + 20);
    EXPECT_LE(at[0], Start_X + 31);
    EXPECT_TRUE(Shows_Tile(p, Start_X, Start_Y, ' ')) << "the old place is background again";

    const Picture longer = Run("--frames 50 --hold Right@0-35");
    EXPECT_TRUE(Shows_Tile(longer, at[0] + 5, Start_Y, Player_Tile));
}

TEST_F(Demo_Picture_Test, DownAndLeftStopAtTheFrame) {
    const Picture p = Run("--frames 300 --hold Down,Left@0-299");
    EXPECT_TRUE(Shows_Tile(p, 8, 224, Player_Tile));
    EXPECT_TRUE(Shows_Tile(p, 0, 224, 0x0B)) << "the frame's left edge is untouched";
}

TEST_F(Demo_Picture_Test, ButtonAMirrorsThePlayer) {
    const Picture p = Run("--frames 40 --hold A@20-25");
    EXPECT_TRUE(Shows_Tile(p, Start_X, Start_Y, Player_Tile, true));
    EXPECT_FALSE(Shows_Tile(p, Start_X, Start_Y, Player_Tile));
    EXPECT_TRUE(Shows_Text(p, 3, 10, "Z = A       MIRROR   ON "));

    const Picture twice = Run("--frames 40 --hold A@20-21 --hold A@24-25");
    EXPECT_TRUE(Shows_Tile(twice, Start_X, Start_Y, Player_Tile));
}

TEST_F(Demo_Picture_Test, ButtonBChangesTheTile) {
    const Picture p = Run("--frames 40 --hold B@20-30");
    EXPECT_TRUE(Shows_Tile(p, Start_X, Start_Y, Second_Tile));
    EXPECT_TRUE(Shows_Text(p, 3, 12, "X = B       TILE     SHIP "));
}

TEST_F(Demo_Picture_Test, StartSwitchesToTheSecondScreenAndBack) {
    const Picture p = Run("--frames 40 --hold Start@20-21");
    EXPECT_TRUE(Shows_Text(p, 10, 2, "  SCREEN 2  ", Title_Offset));
    EXPECT_TRUE(Shows_Text(p, 3, 22, "S = START   SCREEN 1"));
    EXPECT_TRUE(Shows_Tile(p, 7 * 8, 2 * 8, ' ')) << "the first screen's title band is gone";
    EXPECT_TRUE(Shows_Tile(p, Start_X, Start_Y, Player_Tile)) << "sprites do not depend on the screen";

    const Picture back = Run("--frames 40 --hold Start@20-21 --hold Start@25-26");
    EXPECT_TRUE(Shows_Text(back, 7, 2, "  VELNOR 32 DEMO  ", Title_Offset));
}

TEST_F(Demo_Picture_Test, SelectHidesAndShowsSprites) {
    const Picture p = Run("--frames 40 --hold Select@20-21");
    EXPECT_TRUE(Shows_Tile(p, Start_X, Start_Y, ' '));
    EXPECT_TRUE(Shows_Text(p, 3, 14, "A = SELECT  SPRITES  OFF"));

    const Picture again = Run("--frames 40 --hold Select@20-21 --hold Select@25-26");
    EXPECT_TRUE(Shows_Tile(again, Start_X, Start_Y, Player_Tile));
}

TEST_F(Demo_Picture_Test, DoubledPictureIsTheSamePictureScaled) {
    const Picture one = Run("--frames 30 --hold Right@10-20");
    for (const char* video : {"2x", "2x-dirty"}) {
        SCOPED_TRACE(video);
        const Picture two = Run("--frames 30 --hold Right@10-20", video);
        ASSERT_EQ(two.Width, 512);
        ASSERT_EQ(two.Height, 480);
        int differences = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x)
                for (int d = 0; d < 4; ++d)
                    if (two.At(2 * x + (d & 1), 2 * y + d / 2) != one.At(x, y)) ++differences;
        EXPECT_EQ(differences, 0);
    }
}

}  // namespace
