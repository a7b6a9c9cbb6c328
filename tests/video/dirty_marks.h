// Counting and clearing the dirty-area marks, for the renderer tests.
#pragma once

#include "video/screens.h"

inline int Dirty_Mark_Count() {
    int n = 0;
    for (auto& column : Dirty_Tiles)
        for (Flag f : column) n += f != 0;
    return n;
}

inline void Clear_Dirty_Marks() {
    for (auto& column : Dirty_Tiles)
        for (Flag& f : column) f = 0;
}
