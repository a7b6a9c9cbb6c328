// Keyboard input of the main window: the keys are joypad 1 and "+" / "-" step
// the frame skip. The handlers take Windows virtual-key codes, so the joypad
// table below reads exactly like the key codes it compares; Qt_Key_To_Vk turns
// a Qt key into that code. Nothing here needs a widget.
#pragma once

// Virtual-key code of a Qt key (Qt::Key value), 0 for keys without one.
// Letters, digits, the cursor keys (also from the keypad), the editing and
// function keys have their Windows codes; symbol keys get the OEM codes of a
// US keyboard, so no symbol ever reaches the cursor-key codes 0x25..0x28.
int Qt_Key_To_Vk(int qt_key);

// Bit of Joypad_State for a virtual-key code, -1 when the key is not a joypad key.
int Joypad_Bit(int vk);

// Key down / key up: ignored while Shift, Ctrl or Alt is held.
void Key_Down(int vk, bool shift, bool ctrl, bool alt);
void Key_Up(int vk, bool shift, bool ctrl, bool alt);

// Typed character: "+" raises Frame_Skip up to 20, "-" lowers it down to 0.
void Key_Press(int ch);
