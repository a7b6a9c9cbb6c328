// Mapper 66 (GxROM): one latch at $8000-$FFFF, bits 4-5 the 32 KiB PRG bank,
// bits 0-1 the 8 KiB CHR bank. The latch sees bus conflicts.
#include "nes/mappers/boards.h"

namespace nes {

namespace {

class Gxrom final : public Mapper {
public:
    explicit Gxrom(const Cartridge_Image& image) : Mapper(image) { Reset(true); }

    void Reset(bool power_on) override {
        if (power_on) latch_ = 0;
        Apply();
    }

    uint8_t Cpu_Read(uint16_t address, uint8_t open_bus) override {
        if (address >= 0x8000) return Read_Prg(address);
        if (address >= 0x6000) return Read_Prg_Ram(address, open_bus);
        return open_bus;
    }

    void Cpu_Write(uint16_t address, uint8_t value) override {
        if (address >= 0x8000) {
            latch_ = Bus_Conflict(address, value);
            Apply();
        } else if (address >= 0x6000) {
            Write_Prg_Ram(address, value);
        }
    }

    void State(State_Io& io) override {
        Mapper::State(io);
        io(latch_);
        if (io.Loading()) Apply();
    }

private:
    void Apply() {
        Map_Prg_32k((latch_ >> 4) & 0x03);
        Map_Chr_8k(latch_ & 0x03);
    }

    uint8_t latch_ = 0;
};

}  // namespace

std::unique_ptr<Mapper> Make_Gxrom(const Cartridge_Image& image) { return std::make_unique<Gxrom>(image); }

}  // namespace nes
