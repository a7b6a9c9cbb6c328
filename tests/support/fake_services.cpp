#include "tests/support/fake_services.h"

#include "machine/machine_state.h"
#include "video/screens.h"

void Known_State_Test::SetUp() {
    Reset_Machine_State();
    Reset_Video_State();
    Services = &Fake;
}

void Known_State_Test::TearDown() {
    Services = nullptr;
}
