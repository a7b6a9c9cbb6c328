// Mapper 2 (UxROM): a 16 KiB bank chosen by any write to $8000-$FFFF appears
// at $8000; the last 16 KiB stays at $C000. CHR is 8 KiB, usually RAM.
// NES 2.0 submapper 2 marks boards whose latch sees bus conflicts.
#include "nes/mappers/boards.h"

namespace nes {

namespace {

class Uxrom final : public Mapper {
public:
    explicit Uxrom(const Cartridge_Image& image) : Mapper(image), bus_conflicts_(image.Submapper == 2) {
        Reset(true);
    }

    void Reset(bool power_on) override {
        if (power_on) bank_ = 0;  // the console's reset button doesn't reach the latch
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
    void Apply() {
        Map_Prg_16k(0, bank_);
        Map_Prg_16k(1, Prg_Banks_8k() / 2 - 1);
    }

    const bool bus_conflicts_;
    uint8_t bank_ = 0;
};

}  // namespace

std::unique_ptr<Mapper> Make_Uxrom(const Cartridge_Image& image) { return std::make_unique<Uxrom>(image); }

}  // namespace nes
