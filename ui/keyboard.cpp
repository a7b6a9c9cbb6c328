// Joypad and frame-skip keys. The handlers write Joypad_State and Frame_Skip
// and call nothing: the frame loop shows the new frame skip at its next slice.
#include "ui/keyboard.h"

#include <Qt>
#include <cstring>

#include "machine/machine_state.h"

namespace {

// The virtual-key code, taken as a character, is looked up here; its position
// is the joypad bit: Z=A, X=B, A=Select, S=Start, then Up, Down, Left, Right
// (VK_UP 0x26 '&', VK_DOWN 0x28 '(', VK_LEFT 0x25 '%', VK_RIGHT 0x27 '\'').
constexpr char Joypad_Keys[] = "ZXAS&(%'";
static_assert(sizeof(Joypad_Keys) == 9, "eight joypad bits");

constexpr int Max_Frame_Skip_Step = 20;

}  // namespace

int Qt_Key_To_Vk(int qt_key) {
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return qt_key;  // 0x41..0x5A
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return qt_key;  // 0x30..0x39
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 0x70 + (qt_key - Qt::Key_F1);
    switch (qt_key) {
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Clear: return 0x0C;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_NumLock: return 0x90;
    case Qt::Key_ScrollLock: return 0x91;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Plus: case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
    }
}

int Joypad_Bit(int vk) {
    if (vk <= 0 || vk > 255) return -1;
    const char* hit = std::strchr(Joypad_Keys, vk);
    return hit ? int(hit - Joypad_Keys) : -1;
}

void Key_Down(int vk, bool shift, bool ctrl, bool alt) {
    if (shift || ctrl || alt) return;
    const int bit = Joypad_Bit(vk);
    if (bit < 0) return;
    Joypad_State = uint8_t(Joypad_State | (1 << bit));
}

void Key_Up(int vk, bool shift, bool ctrl, bool alt) {
    if (shift || ctrl || alt) return;
    const int bit = Joypad_Bit(vk);
    if (bit < 0) return;
    Joypad_State = uint8_t(Joypad_State & (255 - (1 << bit)));
}

void Key_Press(int ch) {
    // A value above 20 (the Options dialog can store one) is not raised further.
    if (ch == '+' && Emu_Flags.Frame_Skip < Max_Frame_Skip_Step) ++Emu_Flags.Frame_Skip;
    if (ch == '-' && Emu_Flags.Frame_Skip > 0) --Emu_Flags.Frame_Skip;
}
