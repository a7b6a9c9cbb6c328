// The main window's open-ROM flow (load the whole file, mount it, decode its
// pattern tables) and the screen clearing that comes before a restart.
#include "cartridge/open_rom.h"

#include <algorithm>

#include "cartridge/mapper.h"
#include "cartridge/rom_loader.h"
#include "machine/services.h"
#include "video/patterns.h"
#include "video/screens.h"

void Open_Rom() {
    if (Load_Rom_File(-1)) {
        Rcheck_Mapper();
        // Decoded even when the mount was refused: whatever the tables now hold.
        MostrarPattern();
        Force_Redraw = -1;
    } else {
        Services->Message_Box("There's some fault trying to open this ROM (" + Rom_Info.File_Name +
                                  "), please check the path and the file itself.",
                              "Sorry", Icon_Error);
    }
}

void Clear_Screens(Flag Clear_Patterns) {
    Clear_Surface(Pant[0]);
    Clear_Surface(Pant[1]);
    Clear_Surface(Sprite);
    if (Clear_Patterns) {
        for (Surface& box : Pat) Clear_Surface(box);
    }
    // Every byte of every entry, not only the Y coordinates: all sprites hidden.
    std::fill(std::begin(Sprite_Memory), std::end(Sprite_Memory), Cell{240});
    Force_Redraw = -1;
    Services->Screen_Updated();
}
