#pragma once
// Decodes both pattern tables of PPU memory into Pat(0)..Pat(7).
void MostrarPattern();
