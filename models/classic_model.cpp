// The classic model behind Machine_Model (see classic_model.h): every call
// goes to the classic records and functions as the window always used them.
#include "models/classic_model.h"

#include "cartridge/open_rom.h"
#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "machine/services.h"
#include "video/frame_loop.h"
#include "video/screens.h"

namespace {

constexpr int Slices_Per_Frame = 32;

// Forwards everything to the window's services; after the frame's last slice
// it sets Pause_Flag so the classic loop returns.
class One_Frame_Services final : public Window_Services {
public:
    One_Frame_Services(Window_Services* inner, int64_t stop_at) : inner_(inner), stop_at_(stop_at) {}
    void Message_Box(const std::string& t, const std::string& title, Msg_Icon i) override { inner_->Message_Box(t, title, i); }
    void Yield() override {
        inner_->Yield();
        if (Slices_Run >= stop_at_) Emu_Flags.Pause_Flag = -1;
    }
    void End_Program() override { inner_->End_Program(); }
    void Set_Menu_Enabled(Menu_Id m, bool e) override { inner_->Set_Menu_Enabled(m, e); }
    void Set_Menu_Checked(Menu_Id m, bool c) override { inner_->Set_Menu_Checked(m, c); }
    void Set_Status_Text(int p, const std::string& t) override { inner_->Set_Status_Text(p, t); }
    void Show_Debugger(bool v) override { inner_->Show_Debugger(v); }
    void Set_Debugger_Text(const std::string& d, const std::string& r) override { inner_->Set_Debugger_Text(d, r); }
    void Set_Window_Geometry(int l, int t, int w, int h) override { inner_->Set_Window_Geometry(l, t, w, h); }
    void Screen_Size(int& w, int& h) override { inner_->Screen_Size(w, h); }
    void Screens_Changed() override { inner_->Screens_Changed(); }
    void Screen_Updated() override { inner_->Screen_Updated(); }
    void Pace_Frame() override { inner_->Pace_Frame(); }

private:
    Window_Services* inner_;
    int64_t stop_at_;
};

const Surface& Shown_Surface() { return Emu_Flags.Double_Buffer ? Pant[1] : Pant[0]; }

}  // namespace

bool Classic_Model::Load(const std::string& path, std::string& error) {
    const size_t slash = path.find_last_of('/');
    Rom_Info.Directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    Rom_Info.File_Name = slash == std::string::npos ? path : path.substr(slash + 1);
    Open_Rom();
    if (!Emu_Flags.Rom_Loaded) {
        error = "The classic machine could not open " + path + ".";
        return false;
    }
    return true;
}

bool Classic_Model::Loaded() const { return Emu_Flags.Rom_Loaded != 0; }
std::string Classic_Model::Rom_Path() const { return Rom_Info.Directory + Rom_Info.File_Name; }

// The classic machine's power-on is the reset it does when a cartridge opens.
void Classic_Model::Power_On() { Reset_Cpu(); }
void Classic_Model::Reset() { Reset_Cpu(); }

void Classic_Model::Run_Frame() {
    Window_Services* window = Services;
    One_Frame_Services one_frame(window, Slices_Run + Slices_Per_Frame);
    Services = &one_frame;
    Frame_Loop();
    Services = window;
}

void Classic_Model::Run_Loop() { Frame_Loop(); }

int Classic_Model::Picture_Width() const { return Shown_Surface().Width; }
int Classic_Model::Picture_Height() const { return Shown_Surface().Height; }
int Classic_Model::Picture_Stride() const { return Shown_Surface().Stride; }
const uint32_t* Classic_Model::Picture() { return Shown_Surface().Pixels.data(); }

void Classic_Model::Set_Buttons(int port, uint8_t buttons) {
    if (port == 0) Joypad_State = buttons;
}

Machine_Registers Classic_Model::Registers() const {
    Machine_Registers r;
    r.Pc = uint16_t(Reg_PC);
    r.A = uint8_t(Reg_A);
    r.X = uint8_t(Reg_X);
    r.Y = uint8_t(Reg_Y);
    r.P = uint8_t(Compose_Status());
    r.S = uint8_t(Reg_S);
    r.Cycles = uint64_t(Cpu_Cycles_Run);
    return r;
}

std::string Classic_Model::Register_Text() const { return ::Register_Text(); }

// The cells as they are: reading them through the bus would run I/O side effects.
uint8_t Classic_Model::Peek(uint16_t address) const { return uint8_t(Cpu_Memory[address] & 0xFF); }

// Disassemble_Next works at Reg_PC and moves it; the cells it touches are put back.
std::string Classic_Model::Disassemble(uint16_t address, int& length) const {
    const int32_t pc = Reg_PC;
    const Cell opcode = Cur_Opcode;
    const int32_t effective = Effective_Addr;
    Reg_PC = address;
    std::string line = Disassemble_Next();
    length = int(Reg_PC - address);
    Reg_PC = pc;
    Cur_Opcode = opcode;
    Effective_Addr = effective;
    return line;
}

void Classic_Model::Set_Pc(uint16_t pc) { Set_PC(pc); }

// A budget of 1 runs exactly one instruction (none costs less than two cycles).
bool Classic_Model::Step_Instruction() {
    const int16_t result = Run_Cpu(1);
    Cpu_Cycles_Run += 1 - result;
    return true;
}
