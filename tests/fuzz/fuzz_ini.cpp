// Fuzzes the settings file: the input becomes velnor32.ini in a private
// temporary folder, then a few keys are read and written and read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/services.h"
#include "settings/ini_file.h"

namespace {

// The settings file never talks to the window system; nothing here may throw.
Quiet_Services Quiet;

const std::string& Fuzz_Folder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/velnor-fuzz-ini-" + std::to_string(::getpid()) + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Services = &Quiet;
    Settings_Folder = Fuzz_Folder();
    {
        std::ofstream out(Settings_File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // Section and key names and a value also come from the input's first bytes.
    const std::string head(reinterpret_cast<const char*>(data), size < 24 ? size : 24);
    const std::string section = head.substr(0, head.size() / 3);
    const std::string key = head.substr(head.size() / 3, head.size() / 3);

    (void)Read_Setting("Options", "Frameskip");
    (void)Read_Setting("options", "INSTANTREDRAW");
    (void)Read_Setting(section, key);

    Write_Setting("Options", "Frameskip", "7");
    if (Read_Setting("Options", "Frameskip") != "7") std::abort();
    Write_Setting("Options", "InstantRedraw", "1");
    if (Read_Setting("OPTIONS", "instantredraw") != "1") std::abort();
    if (Read_Setting("Options", "Frameskip") != "7") std::abort();

    const std::string value = "v" + std::to_string(size) + "v";
    Write_Setting("Velnor", "Fuzz", value);
    if (Read_Setting("Velnor", "Fuzz") != value) std::abort();
    return 0;
}
