// Mapper 9 (MMC2, PxROM: Punch-Out!!): an 8 KiB PRG bank at $8000 chosen at
// $A000 (bits 0-3), the last three 8 KiB banks fixed at $A000-$FFFF, and
// the latched CHR windows of chr_latch.h.
#include "nes/mappers/boards.h"
#include "nes/mappers/chr_latch.h"

namespace nes {

namespace {

class Mmc2 final : public Chr_Latch_Board {
public:
    explicit Mmc2(const Cartridge_Image& image) : Chr_Latch_Board(image, true) { Reset(true); }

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
        const uint32_t last = Prg_Banks_8k() - 1;
        Map_Prg_8k(0, prg_bank_);
        Map_Prg_8k(1, last - 2);
        Map_Prg_8k(2, last - 1);
        Map_Prg_8k(3, last);
    }

    uint8_t prg_bank_ = 0;
};

}  // namespace

std::unique_ptr<Mapper> Make_Mmc2(const Cartridge_Image& image) { return std::make_unique<Mmc2>(image); }

}  // namespace nes
