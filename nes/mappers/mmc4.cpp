// Mapper 10 (MMC4, FxROM: Fire Emblem): a 16 KiB PRG bank at $8000 chosen at
// $A000 (bits 0-3), the last 16 KiB fixed at $C000, 8 KiB of PRG-RAM, and
// the latched CHR windows of chr_latch.h (both latches on whole planes).
#include "nes/mappers/boards.h"
#include "nes/mappers/chr_latch.h"

namespace nes {

namespace {

class Mmc4 final : public Chr_Latch_Board {
public:
    explicit Mmc4(const Cartridge_Image& image) : Chr_Latch_Board(image, false) { Reset(true); }

    void Reset(bool power_on) override {
        if (power_on) {
            prg_bank_ = 0;
            Reset_Latches();
        }
        Apply_Prg();
    }

    uint8_t Cpu_Read(uint16_t address, uint8_t open_bus) override {
        if (address >= 0x8000) return Read_Prg(address);
        if (address >= 0x6000) return Read_Prg_Ram(address, open_bus);
        return open_bus;
    }

    void Cpu_Write(uint16_t address, uint8_t value) override {
        if (address >= 0x6000 && address < 0x8000) {
            Write_Prg_Ram(address, value);
        } else if ((address & 0xF000) == 0xA000) {
            prg_bank_ = value & 0x0F;
            Apply_Prg();
        } else if (address >= 0xB000) {
            Write_Latch_Register(address, value);
        }
    }

    void State(State_Io& io) override {
        Mapper::State(io);
        Latch_State(io);
        io(prg_bank_);
        if (io.Loading()) Apply_Prg();
    }

private:
    void Apply_Prg() {
        Map_Prg_16k(0, prg_bank_);
        Map_Prg_16k(1, Prg_Banks_8k() / 2 - 1);
    }

    uint8_t prg_bank_ = 0;
};

}  // namespace

std::unique_ptr<Mapper> Make_Mmc4(const Cartridge_Image& image) { return std::make_unique<Mmc4>(image); }

}  // namespace nes
