#pragma once
// The shell without its widgets: the document, the shell state and recording stand-ins for the
// view and the message boxes, with the file commands' context over them.

#include "exchange/gltf_export.h"
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "morph/window_document.h"
#include "shell/file_commands.h"
#include "support/recorders.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <string>

namespace kalvex::test {

struct CommandShell {
    WindowDocument viewer;
    ShellState shell;
    RecordingView view;
    RecordingMessages messages;
    FileCommandContext context{viewer, shell, view, messages};

    // Loads the OBJ file into the current slot, as "OBJデータを開く" does.
    bool load(const std::string& path) { return loadObj(context, path); }
    bool load(const std::string& path, Slot slot) {
        viewer.currentSlot = slot;
        return load(path);
    }
};

// The test data's plane with its lift at the default weight 0.5, as a .glb in `folder`.
inline std::string planeScene(const ScratchFolder& folder) {
    const std::string data = KALVEX_TEST_DATA;
    CModel plane;
    EXPECT_TRUE(readObj(plane, data + "/plane.obj"));
    MorphTargetList list;
    EXPECT_TRUE(readMorphTargetFile(list, data + "/lift.omt"));
    GltfExportOptions options;
    options.weights = {0.5f};
    const std::string path = folder.file("plane.glb");
    EXPECT_TRUE(exportGltf(plane, list, path, options));
    return path;
}

} // namespace kalvex::test
