// Cartridge files: plain .nes files, and .zip archives through libzip.
#include "files/rom_file.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Bigger than any cartridge a board here can hold; stops a hostile archive
// from claiming gigabytes.
constexpr uint64_t Max_Rom_Bytes = 64u * 1024 * 1024;

bool Ends_With_No_Case(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

std::string Zip_Message(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

struct Zip_Closer {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct Zip_File_Closer {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool Read_From_Zip(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, std::string* inner_name) {
    int code = 0;
    std::unique_ptr<zip_t, Zip_Closer> archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        error = "The archive " + path + " cannot be opened: " + Zip_Message(code) + ".";
        return false;
    }
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (!name || !Ends_With_No_Case(name, ".nes")) continue;
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
            error = "The archive " + path + " is damaged: " + name + " has no size.";
            return false;
        }
        if (info.size > Max_Rom_Bytes) {
            error = "The archive " + path + " holds " + name + " of " + std::to_string(info.size) +
                    " bytes, too big to be a cartridge.";
            return false;
        }
        std::unique_ptr<zip_file_t, Zip_File_Closer> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file) {
            error = "The archive " + path + " cannot give " + name + ": " + zip_strerror(archive.get()) + ".";
            return false;
        }
        bytes.assign(size_t(info.size), 0);
        zip_int64_t got = 0;
        while (uint64_t(got) < info.size) {
            const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, info.size - uint64_t(got));
            if (n <= 0) break;
            got += n;
        }
        // The CRC is checked when the read after the last byte meets the end.
        uint8_t beyond;
        const bool at_end = uint64_t(got) == info.size && zip_fread(file.get(), &beyond, 1) == 0;
        if (!at_end || zip_fclose(file.release()) != 0) {
            error = "The archive " + path + " is damaged: " + name + " cannot be read in full.";
            bytes.clear();
            return false;
        }
        if (inner_name) *inner_name = name;
        return true;
    }
    error = "The archive " + path + " holds no .nes file.";
    return false;
}

}  // namespace

bool Is_Zip_Archive(const std::string& path) {
    if (Ends_With_No_Case(path, ".zip")) return true;
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

bool Read_Rom_File(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, std::string* inner_name) {
    if (inner_name) inner_name->clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "The file " + path + " does not exist.";
        return false;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + " is not a file.";
        return false;
    }
    if (Is_Zip_Archive(path)) return Read_From_Zip(path, bytes, error, inner_name);
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "The file " + path + " cannot be read.";
        return false;
    }
    return true;
}
