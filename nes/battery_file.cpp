// .sav files: where they live and how they are written safely (see the header).
#include "nes/battery_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace nes {

namespace {

namespace fs = std::filesystem;

std::string Save_Name(const std::string& rom_path) {
    std::string name = fs::path(rom_path).filename().string();
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".nes") name.resize(name.size() - 4);
    }
    return name + ".sav";
}

fs::path Beside(const std::string& rom_path) {
    const fs::path folder = fs::path(rom_path).parent_path();
    return (folder.empty() ? fs::path(".") : folder) / Save_Name(rom_path);
}

fs::path In_Saves_Folder(const std::string& rom_path) { return fs::path(Battery_Saves_Folder()) / Save_Name(rom_path); }

bool Write_All(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Temporary file, fsync, rename, then fsync of the folder so the rename
// itself survives a power loss. The temporary name is fixed, so a crash
// between the steps leaves one stale file that the next save overwrites.
bool Write_Atomically(const fs::path& target, std::span<const uint8_t> data) {
    const fs::path temporary = fs::path(target).concat(".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = Write_All(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The file's bytes when it exists and has exactly `size` bytes.
bool Read_Exact(const fs::path& path, size_t size, std::vector<uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) == size;
    if (ok) {
        out.resize(size);
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, out.data() + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        ok = got == size;
    }
    ::close(fd);
    return ok;
}

bool Modified_Time(const fs::path& path, fs::file_time_type& time) {
    std::error_code ec;
    time = fs::last_write_time(path, ec);
    return !ec;
}

}  // namespace

std::string Battery_Saves_Folder() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home) return (fs::path(data_home) / "velnor32" / "saves").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "velnor32" / "saves").string();
}

bool Load_Battery_File(const std::string& rom_path, std::span<uint8_t> ram) {
    if (rom_path.empty() || ram.empty()) return false;
    const fs::path candidates[2] = {Beside(rom_path), In_Saves_Folder(rom_path)};
    std::vector<uint8_t> best, bytes;
    fs::file_time_type best_time{};
    bool found = false;
    for (const fs::path& path : candidates) {
        if (!Read_Exact(path, ram.size(), bytes)) continue;
        fs::file_time_type time{};
        Modified_Time(path, time);
        if (!found || time > best_time) {
            best.swap(bytes);
            best_time = time;
            found = true;
        }
    }
    if (!found) return false;
    std::copy(best.begin(), best.end(), ram.begin());
    return true;
}

bool Save_Battery_File(const std::string& rom_path, std::span<const uint8_t> ram, std::string* where) {
    if (rom_path.empty()) return false;
    const fs::path beside = Beside(rom_path);
    if (Write_Atomically(beside, ram)) {
        if (where) *where = beside.string();
        return true;
    }
    const fs::path fallback = In_Saves_Folder(rom_path);
    std::error_code ec;
    fs::create_directories(fallback.parent_path(), ec);
    if (Write_Atomically(fallback, ram)) {
        if (where) *where = fallback.string();
        return true;
    }
    return false;
}

}  // namespace nes
