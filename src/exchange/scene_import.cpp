/*
 * Turns glTF or FBX bytes into a welded model with its morph records, and writes the text report
 * on the result. Both entry points end in importSceneBytes, which has a format reader fill a
 * SceneMesh, passes that to weldScene to fill `out`, and joins the warnings. A failure at either
 * stage is returned as it stands, and weldScene resets `out` only once its checks pass.
 */
#include "exchange/scene_import.h"

#include "exchange/detail/fbx_import.h"
#include "exchange/detail/gltf_import.h"
#include "exchange/detail/scene_weld.h"
#include "formats/omt_format.h"
#include "formats/text_scan.h"

#include <charconv>

namespace kalvex {
namespace {

std::string shortestText(float value) {
    // to_chars writes no terminating zero, so the returned end pointer sets the length. The text
    // is the shortest that reads back as the same float: 0.1f gives "0.1", where std::to_string
    // gives "0.100000".
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

// Keeps the slash: "a/b.gltf" gives "a/", and a bare "b.gltf" gives ".". The result is never
// empty, because an empty folder means that external buffers are refused.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// `owner`, when given, holds `bytes` and is emptied once the reader no longer needs them.
FileResult importSceneBytes(std::string_view bytes, std::string* owner, SceneFormat format,
                            const std::string& where, const std::string& folder,
                            const SceneImportOptions& options, ImportedScene& out) {
    SceneMesh mesh;
    FileResult read = format == SceneFormat::Fbx
                          ? readFbxMesh(bytes, where, options.meshName, mesh, owner)
                          : readGltfMesh(bytes, format == SceneFormat::GltfBinary, where, folder,
                                         options.meshName, mesh, owner);
    if (!read)
        return read;
    FileResult welded = weldScene(mesh, where, options, out);
    if (!welded)
        return welded;
    // weldScene succeeds without warnings of its own, so this assignment loses none, and the
    // reader's come before those added below.
    welded.warnings = std::move(read.warnings);
    for (const MorphTarget& record : out.records)
        if (record.deltas.empty())
            welded.warnings.push_back(where + ": morph target " + record.name + " moves no vertex");
    return welded;
}

} // namespace

bool hasSceneExtension(std::string_view path) {
    return hasExtension(path, ".gltf") || hasExtension(path, ".glb") || hasExtension(path, ".fbx");
}

FileResult importScene(std::string_view bytes, SceneFormat format, const std::string& where,
                       const std::string& folder, const SceneImportOptions& options,
                       ImportedScene& out) {
    return importSceneBytes(bytes, nullptr, format, where, folder, options, out);
}

FileResult importSceneFile(const std::string& path, const SceneImportOptions& options,
                           ImportedScene& out) {
    // Left unset here: each branch below either sets it or returns.
    SceneFormat format;
    if (hasExtension(path, ".gltf"))
        format = SceneFormat::GltfText;
    else if (hasExtension(path, ".glb"))
        format = SceneFormat::GltfBinary;
    else if (hasExtension(path, ".fbx"))
        format = SceneFormat::Fbx;
    else
        return FileResult::failure(path + ": not a glTF or FBX file name (.gltf, .glb, .fbx)");
    std::string bytes;
    if (FileResult read = readWholeFile(path, bytes); !read)
        return read;
    // `bytes` goes in both as the view and as its owner, so its content must not be relied on
    // after this call.
    return importSceneBytes(bytes, &bytes, format, path, folderOf(path), options, out);
}

std::string importReport(const ImportedScene& scene) {
    std::string out = "*** Import ***\r\n";
    for (const MorphTarget& record : scene.records) {
        out += record.name + ": " + std::to_string(record.deltas.size()) + "/" +
               std::to_string(record.basept);
        if (record.weight != 0.0f)
            out += " (default weight " + shortestText(record.weight) + ")";
        out += "\r\n";
    }
    out += "mesh: " + scene.meshName + "\r\n";
    // The counts add up: a cube with 24 file vertices welded to 8 reports 16 welded at seams.
    out += "vertices: " + std::to_string(scene.model.positions.size()) + " (" +
           std::to_string(scene.fileVertices) + " in the file, " +
           std::to_string(scene.seamsWelded) + " welded at seams)\r\n";
    out += "faces: " + std::to_string(scene.model.faces.size());
    if (scene.skippedFaces > 0)
        out += " (" + std::to_string(scene.skippedFaces) + " points and lines skipped)";
    out += "\r\n";
    out += "morph targets: " + std::to_string(scene.records.size()) + "\r\n\r\n";
    return out;
}

} // namespace kalvex
