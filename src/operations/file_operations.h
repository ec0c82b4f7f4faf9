#pragma once
// The operations on files: reading the inputs as the window's load commands read them, list,
// pack, export-gltf and import (operation.h has the pattern). Writers are atomic: a refusal
// leaves no file in place of a good one.

#include "exchange/gltf_export.h"
#include "exchange/scene_import.h"
#include "formats/lmt_format.h"
#include "model/model.h"
#include "morph/morph_target.h"
#include "operations/operation.h"

#include <string>
#include <vector>

namespace kalvex::operations {

// An OBJ as the window's load reads it; other extensions are refused.
struct ReadModelOutput {
    CModel model;
    Warnings warnings;
};
ReadModelOutput readModel(const std::string& path);

// Every record of an .omt or .lmt file; other extensions are refused. `requireContent`: a file
// without morph-target data is refused too (formats/input_checks.h).
struct ReadRecordsOutput {
    MorphTargetList records{};
    Warnings warnings;
};
ReadRecordsOutput readRecords(const std::string& path, bool requireContent);

// What a file is written as; another extension is refused ("<path>: the output must be ...").
enum class OutputKind { Obj, Omt, Lmt, OmtOrLmt };
void checkOutputPath(const std::string& path, OutputKind kind);
// The output of `records` new records: .omt holds one (more is a usage refusal), .lmt any;
// `allowOmt` false takes .lmt only.
void checkRecordOutputPath(const std::string& path, size_t records, bool allowOmt);

// The OBJ (atomic), and the library it names beside it unless one is there (a failure there
// is a warning: the OBJ is written). A position that is not finite is refused.
Warnings writeModel(const CModel& model, const std::string& path);
// One record as .omt, or the records as .lmt, by the path's extension (checkRecordOutputPath);
// `weights` says whether a list carries the records' weights as its default weights.
void writeRecords(const MorphTargetList& records, const std::string& path,
                  LmtWeights weights = LmtWeights::Left);

// The whole-list report of an .omt or .lmt file, control characters of names escaped; the
// records as read.
struct ListOutput {
    MorphTargetList records{};
    Warnings warnings;
    std::string report{};
};
ListOutput list(const std::string& path);

// Single files (.omt) as one list file (.lmt); each record is named after its file.
struct PackInput {
    const std::vector<std::string>& inputs;
    std::string output{};
};
struct PackOutput {
    size_t records = 0;
    Warnings warnings;
};
PackOutput pack(const PackInput& input);

// The base with one glTF morph target per record.
struct ExportGltfInput {
    const CModel& base;
    std::string baseLabel{};
    const MorphTargetList& records;
    std::string path{}; // .gltf or .glb
    // The default weights: one for all, or one per record; none: each record's own weight (the
    // file's default weight an imported list carries, else 0).
    std::vector<float> weights{};
    bool byPosition = false;
    float distanceFactor = 0.0001f;
    bool dense = false; // every target packed, never sparse
    const Wording& wording;
    // The base itself, when the caller has no further use for it: the export takes it apart
    // instead of working on a copy.
    CModel* spentBase = nullptr;
};
// The checks before the base is read.
void checkExportGltfPath(const std::string& path);
struct ExportGltfOutput {
    GltfExportSummary summary;
    Warnings warnings;
};
ExportGltfOutput exportGltfFile(const ExportGltfInput& input);

// A mesh with its morph targets from a glTF or FBX scene: the model (naming the library
// `objName` with ".mtl" when it has materials) and the records by index with the file's
// default weights. Nothing is written.
struct ImportInput {
    std::string path{};
    std::string meshName{}; // empty: the first mesh with morph targets
    std::string objName{};  // the file name (no folder) the model is to be written as
    // False: the model names no material library (the window's import, which writes nothing and
    // whose model the user saves later under a name of their own).
    bool namesLibrary = true;
};
struct ImportOutput {
    ImportedScene scene;
    Warnings warnings;
    std::string report{}; // "*** Import ***"
};
ImportOutput importScene(const ImportInput& input);
// The files an import is written as, refused before the scene is read.
void checkImportOutputPaths(const std::string& objPath, const std::string& lmtPath);
// The model's library (when it names one, beside the OBJ), the list (with the file's default
// weights, formats/lmt_format.h) and the OBJ, each written beside its target and all put in place
// only once every one is written, so that a failure leaves none of them; the writers' warnings
// (names with control characters).
Warnings writeImport(const ImportedScene& scene, const std::string& objPath,
                     const std::string& lmtPath);

} // namespace kalvex::operations
