// The transfer and the mirror on meshes as artists make them (Suzanne from Blender: n-gons, a
// jittered copy, copies floating off the surface), against the analytic move the shapes were
// made from and against Blender's own tools on the same files (make_suzanne.py).
#include "formats/obj_reader.h"
#include "transfer/mirror.h"
#include "transfer/transfer.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <nlohmann/json.hpp>

namespace kalvex {
namespace {

const std::string kSuzanne = std::string(KALVEX_TEST_DATA) + "/suzanne/";

// The move of make_suzanne.py.
Vector3 field(const Vector3& p) {
    const double x = p.x, y = p.y, z = p.z;
    const double r2 = (x - 0.55) * (x - 0.55) + (y + 0.55) * (y + 0.55) + (z - 0.15) * (z - 0.15);
    const double g = std::exp(-r2 / (2 * 0.35 * 0.35));
    return {static_cast<float>(0.06 * g + 0.02 * z), static_cast<float>(-0.1 * g),
            static_cast<float>(0.16 * g + 0.01 * x * y)};
}

CModel load(const std::string& name) {
    CModel model;
    const FileResult read = readObj(model, kSuzanne + name);
    EXPECT_TRUE(read) << read.error;
    return model;
}

double blenderFigure(const std::string& key) {
    std::ifstream in(kSuzanne + "blender_figures.json");
    return nlohmann::json::parse(in).at(key).get<double>();
}

MorphTarget fieldRecord(const CModel& model) {
    MorphTarget record;
    record.name = "cheek_L";
    record.source = model.name;
    record.target = "cheek.obj";
    record.basept = static_cast<int32_t>(model.positions.size());
    for (size_t v = 0; v < model.positions.size(); ++v) {
        record.indices.push_back(static_cast<int32_t>(v));
        record.vertices.push_back(model.positions[v]);
        record.deltas.push_back(field(model.positions[v]));
    }
    updateMaxDelta(record);
    return record;
}

// The largest distance between the record's move and `expected` over the mesh's vertices (0
// where the record keeps none).
template <class Expected>
double largestError(const MorphTarget& record, const CModel& mesh, const Expected& expected) {
    std::vector<Vector3> moves(mesh.positions.size());
    for (size_t m = 0; m < record.indices.size(); ++m)
        moves[static_cast<size_t>(record.indices[m])] = record.deltas[m];
    double worst = 0;
    for (size_t v = 0; v < moves.size(); ++v) {
        const Vector3 e = expected(mesh.positions[v]);
        worst = std::max(worst, std::hypot(static_cast<double>(moves[v].x) - e.x,
                                           static_cast<double>(moves[v].y) - e.y,
                                           static_cast<double>(moves[v].z) - e.z));
    }
    return worst;
}

double transferError(const std::string& from, const std::string& to, TransferOptions options) {
    const CModel source = load(from), target = load(to);
    const TransferResult result =
        transferMorphTargets(source, {fieldRecord(source)}, target, options);
    EXPECT_TRUE(result) << result.error;
    if (!result)
        return 1e9;
    return largestError(result.records[0], target, field);
}

Vector3 reflectedField(const Vector3& p) {
    const Vector3 d = field({-p.x, p.y, p.z});
    return {-d.x, d.y, d.z};
}

TransferOptions withAngle(float degrees) {
    TransferOptions options;
    options.maxAngleDegrees = degrees;
    return options;
}

// Copies shrunk and inflated by 0.02 along the normals (a retopologised mesh floating off the
// sculpt): at the default angle as good as the plain closest point and as Data Transfer.
TEST(ArtistMeshes, TransferOntoOffsetCopiesIsAsGoodAsTheClosestPoint) {
    for (const std::string kind : {"shrunk", "inflated"}) {
        const double ours = transferError("suzanne.obj", "suzanne_" + kind + ".obj", {});
        const double closest =
            transferError("suzanne.obj", "suzanne_" + kind + ".obj", withAngle(180));
        const double blender = blenderFigure("data_transfer_" + kind);
        std::cout << kind << ": " << ours << " (closest point " << closest << ", Data Transfer "
                  << blender << ")\n";
        EXPECT_LE(ours, closest + 1e-6) << kind;
        EXPECT_LE(ours, 1.25 * blender + 0.001) << kind;
    }
}

// Near-planar regions dissolved into n-gons, many concave, carried to the mesh they came from.
TEST(ArtistMeshes, TransferFromNGonsIsAsGoodAsDataTransfer) {
    const double ours = transferError("suzanne_ngons.obj", "suzanne.obj", {});
    const double blender = blenderFigure("data_transfer_ngons_to_clean");
    std::cout << "n-gons: " << ours << " (Data Transfer " << blender << ")\n";
    EXPECT_LE(ours, 1.25 * blender + 0.001);
}

// Jittered by +-0.0005, no vertex but those near the plane has a partner at the default
// tolerance; the surface gives the rest (Blender's Mirror Shape Key fails on nearly all).
TEST(ArtistMeshes, MirrorOfAJitteredMeshFollowsTheReflectedMove) {
    const CModel jitter = load("suzanne_jitter.obj");
    const MirrorResult mirrored = mirrorMorphTarget(jitter, fieldRecord(jitter), Axis::X, 0.0001f);
    ASSERT_TRUE(mirrored.error.empty()) << mirrored.error;
    const double error = largestError(mirrored.record, jitter, reflectedField);
    std::cout << mirrorCountsLine(mirrored) << ": " << error << " (Mirror Shape Key "
              << blenderFigure("mirror_shape_key_jitter") << ", failing on "
              << blenderFigure("mirror_shape_key_jitter_failed") << " of "
              << jitter.positions.size() << ")\n";
    EXPECT_LE(error, 0.005);
    EXPECT_GT(mirrored.bySurface, jitter.positions.size() * 9 / 10);
    EXPECT_EQ(mirrored.partners + mirrored.bySurface, jitter.positions.size());

    // The clean mesh is symmetric with well-separated vertices: partners only, exactly.
    const CModel clean = load("suzanne.obj");
    const MirrorResult exact = mirrorMorphTarget(clean, fieldRecord(clean), Axis::X, 0.0001f);
    EXPECT_EQ(exact.partners, clean.positions.size());
    EXPECT_LE(largestError(exact.record, clean, reflectedField), 1e-5);
}

} // namespace
} // namespace kalvex
