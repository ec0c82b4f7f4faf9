#pragma once
// The files named on the command line, in the order they are opened: as if dropped one after
// another, except that the first and the second ".obj" go to model 1 and model 2; a ".lmt" is
// loaded as the list.
// A ".gltf", ".glb" or ".fbx" is imported into the current slot and the list.

#include "morph/window_document.h"

#include <optional>
#include <string>
#include <vector>

namespace kalvex {

enum class StartupKind { Obj, MorphTarget, MorphTargetList, Scene, Unsupported };

struct StartupOpen {
    std::string path;
    StartupKind kind = StartupKind::Unsupported;
    std::optional<Slot> slot{}; // the slot to load an OBJ into; none: the current one
};

std::vector<StartupOpen> planStartupFiles(const std::vector<std::string>& paths);

} // namespace kalvex
