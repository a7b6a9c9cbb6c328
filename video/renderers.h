#pragma once
// Draws the selected name table into Pant(0), only the cells whose tile changed.
void Draw_Background();
// Restores last frame's sprite backgrounds, saves the new ones, draws the 64 sprites.
void Draw_Sprites();
