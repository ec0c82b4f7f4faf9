/*
 * Sorts the paths by extension into a plan with one entry for each, in the order given, without
 * opening a file.
 */
#include "shell/startup_files.h"

#include "exchange/scene_import.h"
#include "formats/omt_format.h"

namespace kalvex {

std::vector<StartupOpen> planStartupFiles(const std::vector<std::string>& paths) {
    std::vector<StartupOpen> plan;
    int objCount = 0;
    for (const std::string& path : paths) {
        StartupOpen open{path, StartupKind::Unsupported, std::nullopt};
        if (hasExtension(path, ".obj")) {
            open.kind = StartupKind::Obj;
            // Only OBJ files count, so others in between do not shift the slots: a.obj, x.omt,
            // b.obj, c.obj give model 1, none, model 2, none.
            if (objCount < 2)
                open.slot = objCount == 0 ? Slot::Model1 : Slot::Model2;
            ++objCount;
        } else if (hasExtension(path, ".omt")) {
            open.kind = StartupKind::MorphTarget;
        } else if (hasExtension(path, ".lmt")) {
            open.kind = StartupKind::MorphTargetList;
        } else if (hasSceneExtension(path)) {
            open.kind = StartupKind::Scene;
        }
        plan.push_back(std::move(open));
    }
    return plan;
}

} // namespace kalvex
