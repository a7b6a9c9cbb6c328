// Machine_Model: the one small interface through which the window, the
// debugger and the runner drive either machine: the classic model (the
// program-wide records of machine/, cartridge/, video/, unchanged) or the NES
// hardware model (an nes::Console object). Make_Machine_Model builds one.
//
// The classic model keeps its own frame loop (Frame_Loop runs slices and
// yields to the window services until Pause_Flag is set), so for it
// Owns_Frame_Loop() is true and the window calls Run_Loop() exactly as it
// always started that loop; Run_Frame() there runs one frame's 32 slices
// through the same loop. The NES model has no loop of its own: the caller
// paces it by calling Run_Frame() once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class Machine_Kind { Classic, Nes };

// "classic" / "nes", as the runner's --machine and the settings file spell them.
const char* Machine_Kind_Name(Machine_Kind kind);
bool Machine_Kind_From_Name(const std::string& name, Machine_Kind& kind);

// Pad buttons, the same bit for both models (the order a pad shifts them out).
enum Machine_Button : uint8_t {
    Machine_Button_A = 0x01,
    Machine_Button_B = 0x02,
    Machine_Button_Select = 0x04,
    Machine_Button_Start = 0x08,
    Machine_Button_Up = 0x10,
    Machine_Button_Down = 0x20,
    Machine_Button_Left = 0x40,
    Machine_Button_Right = 0x80,
};

struct Machine_Registers {
    uint16_t Pc = 0;
    uint8_t A = 0, X = 0, Y = 0, P = 0, S = 0;
    uint64_t Cycles = 0;  // CPU cycles since power-up (classic: since program start)
};

class Machine_Model {
public:
    virtual ~Machine_Model() = default;

    virtual Machine_Kind Kind() const = 0;

    // Reads and mounts the cartridge at `path` and powers on. On failure
    // returns false with a sentence in `error`; what was loaded before stays.
    virtual bool Load(const std::string& path, std::string& error) = 0;
    virtual bool Loaded() const = 0;
    virtual std::string Rom_Path() const = 0;

    virtual void Power_On() = 0;
    virtual void Reset() = 0;

    // One frame of emulation (NES: until the next vblank begins).
    virtual void Run_Frame() = 0;
    // Classic only: its frame loop runs until paused and drives the window itself.
    virtual bool Owns_Frame_Loop() const { return false; }
    virtual void Run_Loop() {}

    // The picture of the last complete frame: 0xFFRRGGBB, Stride pixels a row.
    virtual int Picture_Width() const = 0;
    virtual int Picture_Height() const = 0;
    virtual int Picture_Stride() const = 0;
    virtual const uint32_t* Picture() = 0;

    // Port 0 or 1, Machine_Button bits (the classic model has port 0 only).
    virtual void Set_Buttons(int port, uint8_t buttons) = 0;

    // Debugger: registers, their display text, a side-effect-free read, one
    // disassembled line and one instruction.
    virtual Machine_Registers Registers() const = 0;
    virtual std::string Register_Text() const = 0;
    virtual uint8_t Peek(uint16_t address) const = 0;
    // "LDA $0200,X"-style text for the instruction at `address`; `length` its bytes.
    virtual std::string Disassemble(uint16_t address, int& length) const = 0;
    virtual void Set_Pc(uint16_t pc) = 0;
    // False when the CPU has halted (or the classic program ended).
    virtual bool Step_Instruction() = 0;
    virtual bool Halted() const = 0;
    virtual std::string Halt_Message() const = 0;
};

std::unique_ptr<Machine_Model> Make_Machine_Model(Machine_Kind kind);
