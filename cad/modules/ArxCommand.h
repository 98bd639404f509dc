// ARX: loads a module by path, unloads one by name, lists the loaded ones. The program's
// command table registers it.
#pragma once

namespace cad::modules {

void RunArx();

}  // namespace cad::modules
