// The open-ROM flow of the main window and the screen clearing before a restart.
#pragma once

#include "machine/machine_state.h"

void Open_Rom();
void Clear_Screens(Flag Clear_Patterns);
