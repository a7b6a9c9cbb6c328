// The machine names and the one place that builds a model.
#include "models/machine_model.h"

#include "models/classic_model.h"
#include "models/nes_model.h"

const char* Machine_Kind_Name(Machine_Kind kind) { return kind == Machine_Kind::Nes ? "nes" : "classic"; }

bool Machine_Kind_From_Name(const std::string& name, Machine_Kind& kind) {
    if (name == "classic") kind = Machine_Kind::Classic;
    else if (name == "nes") kind = Machine_Kind::Nes;
    else return false;
    return true;
}

std::unique_ptr<Machine_Model> Make_Machine_Model(Machine_Kind kind) {
    if (kind == Machine_Kind::Nes) return std::make_unique<Nes_Model>();
    return std::make_unique<Classic_Model>();
}
