// Mapper 7 (AxROM): a write to $8000-$FFFF picks a 32 KiB PRG bank (bits 0-2)
// and which 1 KiB of the console's VRAM every name table shows (bit 4).
// CHR is 8 KiB of RAM. NES 2.0 submapper 2 marks bus conflicts.
#include "nes/mappers/boards.h"

namespace nes {

namespace {

class Axrom final : public Mapper {
public:
    explicit Axrom(const Cartridge_Image& image) : Mapper(image), bus_conflicts_(image.Submapper == 2) {
        Reset(true);
    }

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
            latch_ = bus_conflicts_ ? Bus_Conflict(address, value) : value;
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
        Map_Prg_32k(latch_ & 0x07);
        Set_Mirroring((latch_ & 0x10) ? Mirroring::Single_Screen_B : Mirroring::Single_Screen_A);
    }

    const bool bus_conflicts_;
    uint8_t latch_ = 0;
};

}  // namespace

std::unique_ptr<Mapper> Make_Axrom(const Cartridge_Image& image) { return std::make_unique<Axrom>(image); }

}  // namespace nes
