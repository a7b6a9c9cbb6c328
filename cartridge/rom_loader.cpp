// Declaraciones: the iNES loader.
//
// Reads the 16-byte header, the optional 128-byte internal name at the end of
// the file and, when asked, the PRG and CHR data. Fills Rom_Header, Rom_Info
// and Rom_Image in the order the file is read, so that a read failure leaves
// every field it had not reached yet with its earlier value.
//
// The ROM browser examines each clicked file with Read_Data = 0 (silent); the
// open-ROM flow loads the chosen one with Read_Data = -1, which also reports a
// file that cannot be read. A file that reads but is no iNES image (a wrong
// magic, or shorter than the header, whose missing bytes read as 0) is never
// reported here: the caller decides what to say.
#include "cartridge/rom_loader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "machine/services.h"

namespace {

constexpr int Header_Size = 16;
constexpr int Name_Size = 128;

// Windows-1252 for 0x80-0x9F; the five unassigned bytes keep their C1 code.
constexpr char16_t Cp1252_High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// File bytes are single-byte code page text; the rest of the program speaks UTF-8.
std::string Code_Page_To_Utf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        char32_t c = b;
        if (b >= 0x80 && b < 0xA0) c = Cp1252_High[b - 0x80];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Trims spaces at both ends, then cuts at the first 0, CR or LF; every 255
// before the cut becomes a space. Nothing is trimmed after the cut, so spaces
// in front of the terminator stay.
std::string Clean_Internal_Name(const std::string& raw) {
    const auto first = raw.find_first_not_of(' ');
    if (first == std::string::npos) return "---";
    const auto last = raw.find_last_not_of(' ');
    std::string name = raw.substr(first, last - first + 1);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b == 0 || b == 13 || b == 10) {
            name.resize(i);
            break;
        }
        if (b == 255) name[i] = ' ';
    }
    return name.empty() ? "---" : name;
}

// Reads count bytes at offset; the part beyond the end of the file stays 0.
// False on a read error other than reaching the end.
bool Read_Block(std::ifstream& file, std::uintmax_t length, std::uintmax_t offset, uint8_t* into,
                std::size_t count) {
    std::fill(into, into + count, uint8_t{0});
    if (offset >= length || count == 0) return true;
    const auto available = static_cast<std::size_t>(std::min<std::uintmax_t>(count, length - offset));
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file) return false;
    file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(available));
    return !file.bad() && file.gcount() == static_cast<std::streamsize>(available);
}

Flag Fail(Flag Read_Data) {
    if (Read_Data && Services)
        Services->Message_Box("There is some fault trying to open the ROM", "Sorry", Icon_Error);
    return 0;
}

}  // namespace

Flag Load_Rom_File(Flag Read_Data) {
    const std::string path = Rom_Info.Directory + Rom_Info.File_Name;
    if (Rom_Info.File_Name.empty()) return Fail(Read_Data);

    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return Fail(Read_Data);
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return Fail(Read_Data);

    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(Read_Data);

    // 1-2. Header; a file shorter than 16 bytes reads as zeros past its end.
    uint8_t header[Header_Size];
    if (!Read_Block(file, length, 0, header, Header_Size)) return Fail(Read_Data);
    const std::string magic_bytes(reinterpret_cast<const char*>(header), 3);
    Rom_Header.Magic = Code_Page_To_Utf8(magic_bytes);
    Rom_Header.Magic_Byte = header[3];
    Rom_Header.Prg_Pages = header[4];
    Rom_Header.Chr_Pages = header[5];
    Rom_Header.Flags_6 = header[6];
    Rom_Header.Flags_7 = header[7];
    std::memcpy(Rom_Header.Reserved, header + 8, 8);

    // 3-4. Sizes. Only the header, the data and the name are ever read, so a
    // file of any length is examined; a length beyond 32 bits is held at the top.
    Rom_Info.Real_Size =
        static_cast<int32_t>(std::min<std::uintmax_t>(length, INT32_MAX)) - Header_Size;
    Rom_Info.Data_Size = (Rom_Header.Chr_Pages * 8 + Rom_Header.Prg_Pages * 16) * 1024;
    const auto data_size = static_cast<std::size_t>(Rom_Info.Data_Size);

    // 5. The name counts only when the file is exactly data plus 144 bytes.
    std::string raw_name = " --- ";
    if (length == data_size + Header_Size + Name_Size) {
        raw_name.assign(Name_Size, '\0');
        if (!Read_Block(file, length, Header_Size + data_size,
                        reinterpret_cast<uint8_t*>(raw_name.data()), Name_Size))
            return Fail(Read_Data);
    }
    Rom_Info.Internal_Name = Code_Page_To_Utf8(raw_name);

    // 6. Data; a failed read keeps the previous image intact.
    if (Read_Data) {
        std::vector<uint8_t> image;
        try {
            image.resize(data_size);
        } catch (const std::bad_alloc&) {
            return Fail(Read_Data);
        }
        if (!Read_Block(file, length, Header_Size, image.data(), data_size)) return Fail(Read_Data);
        Rom_Image = std::move(image);
    }

    // 7. Close.
    file.close();

    // 8. Validity: binary "NES" and 26. A file too short to hold a header is not one.
    if (length < Header_Size || magic_bytes != "NES" || Rom_Header.Magic_Byte != 26) {
        Rom_Info.Valid = 0;
        return 0;
    }
    Rom_Info.Valid = -1;

    Rom_Info.Internal_Name = Code_Page_To_Utf8(Clean_Internal_Name(raw_name));

    const uint8_t f6 = Rom_Header.Flags_6;
    const uint8_t f7 = Rom_Header.Flags_7;
    Rom_Info.Mirror_Vertical = f6 & 1;
    Rom_Info.Battery = (f6 & 2) / 2;
    Rom_Info.Trainer = (f6 & 4) / 4;
    Rom_Info.Four_Screen = (f6 & 8) / 8;

    // The high form adds the whole Flags_6 byte, flag bits included: a header with
    // text in bytes 7-15 starting with 'D' gives 64/65 or 112/113, which the
    // mapper check folds back to 0 and 3.
    Rom_Info.Mapper_Number = static_cast<int16_t>((f6 & 0xF0) / 16);
    if (f7 & 0xF0) Rom_Info.Mapper_Number = static_cast<int16_t>((f7 & 0xF0) + f6);

    return -1;
}
