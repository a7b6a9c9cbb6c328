// Save-state files: header checks, atomic writes, slot names. See state_file.h.
#include "nes/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "nes/cartridge.h"
#include "nes/console.h"

namespace nes {

namespace {

void Put_U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// CRC-32 (the zip / PNG polynomial, reflected 0xEDB88320), a byte at a time
// from a table: a state is checked on every save and load, and the bit-wise
// loop costs more than the rest of a load.
struct Crc_Table {
    uint32_t Entry[256];
    constexpr Crc_Table() : Entry() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            Entry[n] = c;
        }
    }
};
constexpr Crc_Table Crc_Bytes;

uint32_t Payload_Crc(const uint8_t* data, size_t size) {
    uint32_t crc = ~0u;
    for (size_t i = 0; i < size; ++i) crc = Crc_Bytes.Entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Get_U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

std::string System_Error(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno) + ".";
}

// write() until done or failed; EINTR is not a failure.
bool Write_All(int fd, const uint8_t* p, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> Encode_State_File(uint32_t cartridge_crc, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(State_File_Header_Size + payload.size());
    out.insert(out.end(), State_File_Magic, State_File_Magic + sizeof State_File_Magic);
    Put_U32(out, State_File_Version);
    Put_U32(out, cartridge_crc);
    Put_U32(out, uint32_t(payload.size()));
    Put_U32(out, Payload_Crc(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

bool Decode_State_File(const uint8_t* data, size_t size, uint32_t cartridge_crc,
                       std::vector<uint8_t>& payload, std::string& error) {
    if (size < State_File_Header_Size || std::memcmp(data, State_File_Magic, sizeof State_File_Magic) != 0) {
        error = "This is not a Velnor 32 save state.";
        return false;
    }
    const uint32_t version = Get_U32(data + 8);
    const uint32_t crc = Get_U32(data + 12);
    const uint32_t length = Get_U32(data + 16);
    const uint32_t payload_crc = Get_U32(data + 20);
    if (version > State_File_Version) {
        error = "This save state was written by a newer Velnor 32 (state format " + std::to_string(version) +
                "; this program reads up to " + std::to_string(State_File_Version) + ").";
        return false;
    }
    if (version == 0) {
        error = "This save state has an unknown format version 0.";
        return false;
    }
    if (crc != cartridge_crc) {
        error = "This save state belongs to another cartridge (CRC " + Hex8(crc) + ", this one is " +
                Hex8(cartridge_crc) + ").";
        return false;
    }
    if (length != size - State_File_Header_Size) {
        error = "This save state is damaged: it should hold " + std::to_string(length) + " bytes of state but holds " +
                std::to_string(size - State_File_Header_Size) + ".";
        return false;
    }
    const uint8_t* body = data + State_File_Header_Size;
    if (Payload_Crc(body, length) != payload_crc) {
        error = "This save state is damaged: its checksum does not match.";
        return false;
    }
    payload.assign(body, body + length);
    return true;
}

bool Write_File_Atomically(const std::string& path, const void* data, size_t size, std::string& error) {
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = System_Error("Cannot create", temporary);
        return false;
    }
    const bool written = Write_All(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    if (!written) error = System_Error("Cannot write", temporary);
    if (::close(fd) != 0 && written) {
        error = System_Error("Cannot write", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = System_Error("Cannot replace", path);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is flushed.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool Read_File(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = System_Error("Cannot open", path);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "Cannot read " + path + ": it is not a file.";
        ::close(fd);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = System_Error("Cannot read", path);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}

bool Save_State_File(Console& console, const std::string& path, std::string& error) {
    if (!console.Loaded()) {
        error = "There is no cartridge to save a state of.";
        return false;
    }
    std::vector<uint8_t> state;
    console.Save_State(state);
    const std::vector<uint8_t> file = Encode_State_File(console.Cartridge().Crc32, state);
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    return Write_File_Atomically(path, file.data(), file.size(), error);
}

bool Load_State_File(Console& console, const std::string& path, std::string& error) {
    if (!console.Loaded()) {
        error = "There is no cartridge to load a state into.";
        return false;
    }
    std::vector<uint8_t> file, state;
    if (!Read_File(path, file, error)) return false;
    if (!Decode_State_File(file.data(), file.size(), console.Cartridge().Crc32, state, error)) return false;

    // The console's own check runs on a copy of the battery RAM's bytes so
    // that the player's saved games stay as they are now.
    std::vector<uint8_t> battery;
    Mapper* board = console.Board();
    if (board) {
        const auto ram = board->Battery_Ram();
        battery.assign(ram.begin(), ram.end());
    }
    if (!console.Load_State(state, error)) return false;
    if (board) {
        const auto ram = board->Battery_Ram();
        if (ram.size() == battery.size()) std::copy(battery.begin(), battery.end(), ram.begin());
    }
    return true;
}

std::string State_Slot_Path(const std::string& settings_folder, const std::string& rom_path,
                            uint32_t cartridge_crc, int slot) {
    if (slot < 1 || slot > State_Slots) return "";
    std::string name = std::filesystem::path(rom_path).stem().string();
    if (name.empty()) name = "cartridge";
    const std::string folder = settings_folder.empty() ? "." : settings_folder;
    return folder + "/states/" + name + "-" + Hex8(cartridge_crc) + ".slot" + std::to_string(slot) + ".vst";
}

}  // namespace nes
