// A temporary folder for tests that need real files, removed with its
// contents when the test ends.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class Temp_Folder {
public:
    Temp_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velnor-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) Path_ = pattern;
    }
    ~Temp_Folder() {
        std::error_code ec;
        if (!Path_.empty()) std::filesystem::remove_all(Path_, ec);
    }
    Temp_Folder(const Temp_Folder&) = delete;
    Temp_Folder& operator=(const Temp_Folder&) = delete;

    const std::string& Path() const { return Path_; }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string full = Path_ + "/" + name;
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return full;
    }
    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Whole file as text; empty when it cannot be read.
    std::string Read(const std::string& name) const {
        std::ifstream in(Path_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string Path_;
};
