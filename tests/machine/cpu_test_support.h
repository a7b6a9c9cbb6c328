// Fixture for the processor tests: a known machine with the opcode table
// filled, and small helpers to place byte programs and read the flags back.
#pragma once

#include <initializer_list>
#include <string>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "tests/support/fake_services.h"

class Cpu_Test : public Known_State_Test {
protected:
    void SetUp() override {
        Known_State_Test::SetUp();
        Fill_Opcode_Table();
        Reg_S = 0xFF;
    }

    // Writes bytes into Cpu_Memory from address on and points Reg_PC there.
    static void Program(int address, std::initializer_list<int> bytes) {
        Reg_PC = address;
        for (int b : bytes) Cpu_Memory[address++] = static_cast<Cell>(b);
    }

    // One instruction (budget 1); returns what Run_Cpu returned.
    static int Step() { return Run_Cpu(1); }

    // The letters of the set flags among N, V, B, D, I, Z, C, in that order.
    // Every flag cell must hold exactly 0 or -1 when it is read back.
    static std::string Flags() {
        const Flag cells[] = {Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z, Flag_C};
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(cells[i] == 0 || cells[i] == -1) << "NVBDIZC"[i] << " holds " << cells[i];
        std::string s;
        if (Flag_N) s += 'N';
        if (Flag_V) s += 'V';
        if (Flag_B) s += 'B';
        if (Flag_D) s += 'D';
        if (Flag_I) s += 'I';
        if (Flag_Z) s += 'Z';
        if (Flag_C) s += 'C';
        return s;
    }

    // Sets exactly the flags named by letters (same letters as Flags()).
    static void Set_Flags(const std::string& letters) {
        auto has = [&](char c) -> Flag { return letters.find(c) != std::string::npos ? -1 : 0; };
        Flag_N = has('N');
        Flag_V = has('V');
        Flag_B = has('B');
        Flag_D = has('D');
        Flag_I = has('I');
        Flag_Z = has('Z');
        Flag_C = has('C');
    }
};
