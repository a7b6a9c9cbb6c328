// Mapper 3 (CNROM): 16 or 32 KiB of PRG fixed at $8000; any write to
// $8000-$FFFF picks the 8 KiB CHR bank. NES 2.0 submapper 2 marks boards
// whose latch sees bus conflicts.
#include "nes/mappers/boards.h"

namespace nes {

namespace {

class Cnrom final : public Mapper {
public:
    explicit Cnrom(const Cartridge_Image& image) : Mapper(image), bus_conflicts_(image.Submapper == 2) {
        Reset(true);
    }

    void Reset(bool power_on) override {
        if (power_on) bank_ = 0;
        Apply();
    }

    uint8_t Cpu_Read(uint16_t address, uint8_t open_bus) override {
        if (address >= 0x8000) return Read_Prg(address);
        if (address >= 0x6000) return Read_Prg_Ram(address, open_bus);
        return open_bus;
    }

    void Cpu_Write(uint16_t address, uint8_t value) override {
        if (address >= 0x8000) {
            bank_ = bus_conflicts_ ? Bus_Conflict(address, value) : value;
            Apply();
        } else if (address >= 0x6000) {
            Write_Prg_Ram(address, value);
        }
    }

    void State(State_Io& io) override {
        Mapper::State(io);
        io(bank_);
        if (io.Loading()) Apply();
    }

private:
    void Apply() { Map_Chr_8k(bank_); }

    const bool bus_conflicts_;
    uint8_t bank_ = 0;
};

}  // namespace

std::unique_ptr<Mapper> Make_Cnrom(const Cartridge_Image& image) { return std::make_unique<Cnrom>(image); }

}  // namespace nes
