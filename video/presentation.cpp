// Screen presentation and video modes: sizes and places the two screen
// surfaces and the window for the current video flags, brings a drawn frame
// from Pant(0) to the shown Pant(1) (1X copy, 2X stretch, or 2X stretch of the
// changed 16x16 areas only), and the four commands of the Video menu.
#include "video/presentation.h"

#include "machine/machine_state.h"
#include "machine/services.h"
#include "video/screens.h"

namespace {

// Outer window sizes in twips for the 2X and the 1X picture.
constexpr int Window_2X_Width = 7870, Window_2X_Height = 7970;
constexpr int Window_1X_Width = 4020, Window_1X_Height = 4350;

// Turns a video flag over and keeps its menu check mark in step.
void Toggle_Flag(Flag& flag, Menu_Id item) {
    if (flag) {
        flag = 0;
        Services->Set_Menu_Checked(item, false);
    } else {
        flag = -1;
        Services->Set_Menu_Checked(item, true);
    }
}

}  // namespace

void Video_Setup() {
    const bool big = Emu_Flags.Mode_2X && Emu_Flags.Double_Buffer;
    const int w = big ? 512 : 256, h = big ? 480 : 240;
    for (Surface& s : Pant) {
        Surface_Resize(s, w, h);
        s.Left = 4;
        s.Top = 4;
    }
    const int width = big ? Window_2X_Width : Window_1X_Width;
    const int height = big ? Window_2X_Height : Window_1X_Height;
    int screen_w = 0, screen_h = 0;
    Services->Screen_Size(screen_w, screen_h);
    Services->Set_Window_Geometry((screen_w - width) / 2, (screen_h - height) / 2, width, height);

    if (Emu_Flags.Double_Buffer) {
        Pant[0].Visible = false;
        Pant[0].Persistent = true;
        Pant[1].Visible = true;
        Pant[1].Persistent = false;
    } else {
        Pant[0].Visible = true;
        Pant[0].Persistent = false;
        Pant[1].Visible = false;
        Pant[1].Persistent = false;
    }
    Clear_Surface(Pant[0]);
    Clear_Surface(Pant[1]);
    Force_Redraw = -1;
    Services->Screens_Changed();
}

void Present_Frame() {
    if (Emu_Flags.Double_Buffer) {
        if (!Emu_Flags.Mode_2X) {
            Bit_Blt(Pant[1], 0, 0, 256, 240, Pant[0], 0, 0, SRCCOPY);
        } else if (!Emu_Flags.Dirty_Rect) {
            Stretch_Blt(Pant[1], 0, 0, 512, 480, Pant[0], 0, 0, 256, 240);
        } else {
            // Areas with x 16 or y 15 lie outside the picture: never copied, never cleared.
            for (int x = 0; x < 16; ++x) {
                for (int y = 0; y < 15; ++y) {
                    if (Dirty_Tiles[x][y]) {
                        Stretch_Blt(Pant[1], 32 * x, 32 * y, 32, 32, Pant[0], 16 * x, 16 * y, 16, 16);
                        Dirty_Tiles[x][y] = 0;
                    }
                }
            }
        }
    }
    // Without double buffering the renderers drew straight onto the shown Pant(0).
    Services->Screen_Updated();
}

void Menu_Video_DobleBuff_Click() {
    Toggle_Flag(Emu_Flags.Double_Buffer, Menu_Video_DobleBuff);
    Video_Setup();
}

void Menu_Video_Mask_Click() {
    Toggle_Flag(Emu_Flags.Use_Masks, Menu_Video_Mask);
    Video_Setup();
}

void Menu_Video_Modo2X_Click() {
    if (Emu_Flags.Mode_2X) {
        Emu_Flags.Mode_2X = 0;
        Services->Set_Menu_Checked(Menu_Video_Modo2X, false);
    } else {
        Emu_Flags.Mode_2X = -1;
        Services->Set_Menu_Checked(Menu_Video_Modo2X, true);
        // 2X needs the double buffer: turn it on as its own command would.
        if (!Emu_Flags.Double_Buffer) Menu_Video_DobleBuff_Click();
    }
    Video_Setup();
}

void Menu_Video_Dirty_Click() {
    // Takes effect at the next drawn frame; the screen is not cleared.
    Toggle_Flag(Emu_Flags.Dirty_Rect, Menu_Video_Dirty);
}
