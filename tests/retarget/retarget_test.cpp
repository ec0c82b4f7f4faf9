/*
 * Retargeting is checked by carrying the expression records of one head mesh onto other shapes of
 * the same mesh and comparing the results with known truth records. Sparse records are spread into
 * one displacement per vertex, and the worst miss is divided by the truth's largest move, so a
 * bound such as 0.002 means the same on a small mesh and a large one. The neutral head and its
 * expressions are loaded once and shared read-only, while each test reads its own target and may
 * change it. Later tests cover refusals, record contents, option ranges, extreme moves and a small
 * hand-built polygon mesh whose truth is computed in place.
 */
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "morph/test_models.h"
#include "retarget/retarget.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

// Ends in a slash, so the helpers below append bare file names.
const std::string kData = std::string(KALVEX_TEST_DATA) + "/retarget/";

// The model comes back through a parameter because a fatal gtest assertion compiles only in a
// function returning void. It also leaves only this helper: after a failed read the calling test
// carries on with the model as the reader left it.
void readModel(CModel& model, const std::string& file) {
    const FileResult read = readObj(model, kData + file);
    ASSERT_TRUE(read) << read.error;
}

// This one returns a value, so the check has to be the non-fatal EXPECT. A failed read is
// reported, and the list goes back to the caller as it stands.
MorphTargetList readRecords(const std::string& file) {
    MorphTargetList list;
    const FileResult read = readLmt(list, kData + file);
    EXPECT_TRUE(read) << read.error;
    return list;
}

// Turns a record's list of moved vertices into one displacement per mesh vertex, so two records
// that list different vertices can be compared position by position. A vertex the record leaves
// out counts as not moving. Each index must lie below `count`, and `deltas` must be at least as
// long as `indices`; if an index occurred twice, the later delta would win.
std::vector<Vector3> displacementsOf(const MorphTarget& record, size_t count) {
    std::vector<Vector3> d(count);
    for (size_t m = 0; m < record.indices.size(); ++m)
        d[static_cast<size_t>(record.indices[m])] = record.deltas[m];
    return d;
}

// The first factor of each product is widened to double, so the squares are computed in double
// too. The test with moves scaled by 1e20 depends on this: a square near 1e40 is beyond the float
// range of about 3.4e38.
double length(const Vector3& v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

Vector3 minus(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 plus(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The largest distance to the truth as a fraction of the truth's largest move.
double relativeError(const MorphTarget& result, const MorphTarget& truth, size_t count) {
    // Both sides are made dense first, so a vertex that the result dropped is charged with its
    // full true move, and one that it added wrongly is charged with the move it was given.
    const std::vector<Vector3> got = displacementsOf(result, count);
    const std::vector<Vector3> want = displacementsOf(truth, count);
    double error = 0, largest = 0;
    for (size_t v = 0; v < count; ++v) {
        error = std::max(error, length(minus(got[v], want[v])));
        largest = std::max(largest, length(want[v]));
    }
    // The two maxima may come from different vertices. If the truth moves some vertex by 0.5 at
    // most and the worst miss anywhere is 0.001, the answer is 0.001 / 0.5 = 0.002. The truth has
    // to move at least one vertex, or the division has no meaningful result.
    return error / largest;
}

// Holds what the tests use as the source side of a retarget. The constructor runs inside whichever
// test asks first, so a read that fails is reported there.
struct Suzanne {
    CModel neutral;
    MorphTargetList expressions;
    int32_t upperLid = 0, lowerLid = 0;

    Suzanne() {
        readModel(neutral, "suzanne.obj");
        expressions = readRecords("suzanne_expressions.lmt");
        // The text file gives two vertex numbers, upper lid first. They are used as they are,
        // counted from 0, to index both the neutral's positions and those of a target, which works
        // because the targets keep the neutral's vertex order.
        std::ifstream lids(kData + "lids.txt");
        lids >> upperLid >> lowerLid;
    }
};

const Suzanne& suzanne() {
    // A local static is built at the first call and then kept, so the files are read once per test
    // process. It is const because the tests share it; a test that needs a changed mesh or list
    // makes its own copy.
    static const Suzanne fixture;
    return fixture;
}

struct OracleCase {
    std::string target; // empty: the neutral itself
    RetargetSpace space;
    bool scale;
    double largestError; // over the four expressions, of each one's largest move
};

// gtest wants parameter names that are unique and made of letters, digits and underscores. The
// case for "twisted" in the gradient space without scale becomes "twisted_gradient", and a case
// with no target starts with "identical".
std::string caseName(const OracleCase& c) {
    return (c.target.empty() ? "identical" : c.target) + "_" +
           std::string(retargetSpaceName(c.space)) + (c.scale ? "_scaled" : "");
}

// The instantiation's prefix puts the parameterised tests into the suite "Suzanne/RetargetOracle".
// That is why plain TESTs can also use the name RetargetOracle further down without two different
// fixture classes meeting in one suite.
class RetargetOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(RetargetOracle, FollowsTheTargetsShape) {
    const OracleCase& c = GetParam();
    const Suzanne& s = suzanne();
    CModel target;
    MorphTargetList truths;
    // With the neutral as its own target the right answer is the input, so the expressions
    // themselves serve as the truth and no truth file is needed.
    if (c.target.empty()) {
        readModel(target, "suzanne.obj");
        truths = s.expressions;
    } else {
        readModel(target, "suzanne_" + c.target + ".obj");
        truths = readRecords("suzanne_" + c.target + "_truth.lmt");
    }
    RetargetOptions options;
    options.space = c.space;
    options.scale = c.scale;
    const RetargetResult result = retargetMorphTargets(s.neutral, s.expressions, target, options);
    ASSERT_TRUE(result) << result.error;
    // Fatal, because the loop below indexes both lists with the same k. Records are matched by
    // their order, not by name.
    ASSERT_EQ(result.records.size(), truths.size());
    const size_t count = target.positions.size();
    for (size_t k = 0; k < truths.size(); ++k) {
        const double error = relativeError(result.records[k], truths[k], count);
        EXPECT_LE(error, c.largestError) << truths[k].name;
    }
}

// The figures the table holds, as fractions of each record's largest move (the worst of the four):
// exact where the target is the neutral turned, moved or scaled; on the smooth maps, which are
// not rotations plus a uniform scale anywhere, well below `global` (0.19-0.32 there).
INSTANTIATE_TEST_SUITE_P(
    Suzanne, RetargetOracle,
    testing::Values(OracleCase{"", RetargetSpace::Global, false, 0.002},
                    OracleCase{"", RetargetSpace::Local, false, 0.002},
                    OracleCase{"", RetargetSpace::Gradient, false, 0.002},
                    OracleCase{"turned", RetargetSpace::Local, false, 0.002},
                    OracleCase{"turned", RetargetSpace::Gradient, false, 0.002},
                    OracleCase{"scaled", RetargetSpace::Local, true, 0.002},
                    OracleCase{"scaled", RetargetSpace::Gradient, false, 0.002},
                    OracleCase{"twisted", RetargetSpace::Local, true, 0.10},
                    OracleCase{"twisted", RetargetSpace::Gradient, false, 0.10},
                    OracleCase{"bent", RetargetSpace::Local, true, 0.09},
                    OracleCase{"bent", RetargetSpace::Gradient, false, 0.11},
                    OracleCase{"inflated", RetargetSpace::Local, true, 0.17},
                    OracleCase{"inflated", RetargetSpace::Gradient, false, 0.18},
                    OracleCase{"warped", RetargetSpace::Local, true, 0.09},
                    OracleCase{"warped", RetargetSpace::Gradient, false, 0.09}),
    [](const testing::TestParamInfo<OracleCase>& info) { return caseName(info.param); });

// The worst record's error on one target.
double worstError(const std::string& name, RetargetSpace space, bool scale) {
    const Suzanne& s = suzanne();
    CModel target;
    readModel(target, "suzanne_" + name + ".obj");
    const MorphTargetList truths = readRecords("suzanne_" + name + "_truth.lmt");
    RetargetOptions options;
    options.space = space;
    options.scale = scale;
    const RetargetResult result = retargetMorphTargets(s.neutral, s.expressions, target, options);
    // Cannot be fatal in a function that returns a value. After a refusal the loop below has no
    // records to compare and the function returns 0, which would satisfy an upper bound in the
    // caller; the failure recorded here is what still turns the test red.
    EXPECT_TRUE(result) << result.error;
    double worst = 0;
    for (size_t k = 0; k < truths.size() && k < result.records.size(); ++k)
        worst =
            std::max(worst, relativeError(result.records[k], truths[k], target.positions.size()));
    return worst;
}

TEST(RetargetOracle, OtherShapesAreFollowedWhereGlobalIsNot) {
    for (const char* name : {"turned", "twisted", "bent", "inflated", "warped"}) {
        // Measured for each shape and used as the yardstick for the other two spaces. With a
        // global error of 0.25, for instance, the local and gradient errors must both stay under
        // 0.20. The floor of 0.19 makes sure that the shape is different enough for the comparison
        // to mean something.
        const double global = worstError(name, RetargetSpace::Global, false);
        EXPECT_GT(global, 0.19) << name;
        EXPECT_LT(worstError(name, RetargetSpace::Local, true), 0.8 * global) << name;
        EXPECT_LT(worstError(name, RetargetSpace::Gradient, false), 0.8 * global) << name;
    }
    // Without the neighbourhoods' size the scaled target's moves stay a third short.
    EXPECT_NEAR(worstError("scaled", RetargetSpace::Local, false), 1.0 / 3.0, 0.002);
}

// A target stretched more one way than the others (a linear map, so the truth is exact): the
// neighbourhoods' linear maps follow it, where a rotation with one scale missed by 0.7 of the move
// and `global` misses by 0.2-0.3. What is left is across the surface, which a neighbourhood on it
// hardly fixes.
TEST(RetargetOracle, AStretchedTargetIsFollowed) {
    const Suzanne& s = suzanne();
    CModel stretched;
    readModel(stretched, "suzanne.obj");
    // There is no translation in this map, so the same function is right for positions and for
    // displacements. A move of (0.1, 0.1, 0.1) becomes (0.16, 0.1, 0.08).
    auto stretch = [](const Vector3& p) {
        return Vector3{1.6f * p.x, p.y, 0.8f * p.z};
    };
    for (Vector3& p : stretched.positions)
        p = stretch(p);
    // Each space has its own bound: a fifth of the largest move for local and 0.11 of it for
    // gradient.
    for (const auto& [space, largestError] :
         {std::pair{RetargetSpace::Local, 0.2}, std::pair{RetargetSpace::Gradient, 0.11}}) {
        RetargetOptions options;
        options.space = space;
        options.scale = true;
        const RetargetResult result =
            retargetMorphTargets(s.neutral, s.expressions, stretched, options);
        ASSERT_TRUE(result) << result.error;
        for (size_t k = 0; k < s.expressions.size(); ++k) {
            // The copy keeps the indices and their order, and only the deltas are stretched. The
            // record's `vertices` stay those of the neutral, which does no harm because
            // relativeError reads indices and deltas alone.
            MorphTarget truth = s.expressions[k];
            for (Vector3& d : truth.deltas)
                d = stretch(d);
            EXPECT_LE(relativeError(result.records[k], truth, stretched.positions.size()),
                      largestError)
                << retargetSpaceName(space) << " " << truth.name;
        }
    }
}

// The lid gap at weight 1 as a fraction of the open gap.
double lidGap(const CModel& mesh, const MorphTarget& blink, int32_t upper, int32_t lower) {
    // Both lid vertices are looked up in the dense form, so a lid the record does not move simply
    // keeps its place.
    const std::vector<Vector3> d = displacementsOf(blink, mesh.positions.size());
    const auto u = static_cast<size_t>(upper), l = static_cast<size_t>(lower);
    const double open = length(minus(mesh.positions[u], mesh.positions[l]));
    // An open gap of 0.1 that shrinks to 0.0021 gives 0.021. A blink that does nothing gives 1,
    // and 0 means that the lids meet. Being a distance, the figure has no sign, so a lid that
    // passes beyond the other one raises it again. The two vertices must not coincide in the
    // resting mesh.
    return length(minus(plus(mesh.positions[u], d[u]), plus(mesh.positions[l], d[l]))) / open;
}

// The parameter is a tuple because the instantiation combines six targets with two spaces, which
// makes twelve tests.
class RetargetBlink : public testing::TestWithParam<std::tuple<std::string, RetargetSpace>> {};

TEST_P(RetargetBlink, StillClosesTheEye) {
    const auto& [name, space] = GetParam();
    const Suzanne& s = suzanne();
    CModel target;
    readModel(target, "suzanne_" + name + ".obj");
    const MorphTargetList truths = readRecords("suzanne_" + name + "_truth.lmt");
    RetargetOptions options;
    options.space = space;
    options.scale = true;
    const RetargetResult result = retargetMorphTargets(s.neutral, s.expressions, target, options);
    ASSERT_TRUE(result) << result.error;
    const size_t blink = 0;
    // The index 0 is a convention of the data file. Checking the name stops the test if the
    // records were ever reordered, instead of letting it measure the lids on another expression.
    ASSERT_EQ(result.records[blink].name, "blink_L");
    // The blink itself closes the eye to 2.1 % of its gap, and so does its truth on every target.
    EXPECT_NEAR(lidGap(s.neutral, s.expressions[blink], s.upperLid, s.lowerLid), 0.021, 0.001);
    // The truth's own gap is measured and checked before the retargeted one is compared with it,
    // so unsuitable data shows up as a failure of its own.
    const double truth = lidGap(target, truths[blink], s.upperLid, s.lowerLid);
    EXPECT_NEAR(truth, 0.021, 0.002);
    // Exact on the turned and scaled targets; within 0.05 of the gap on those shaped otherwise,
    // which stretch the lid more along its move than across and change along its path.
    const double got = lidGap(target, result.records[blink], s.upperLid, s.lowerLid);
    EXPECT_NEAR(got, truth, name == "turned" || name == "scaled" ? 0.002 : 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Suzanne, RetargetBlink,
    testing::Combine(testing::Values(std::string("turned"), std::string("scaled"),
                                     std::string("twisted"), std::string("bent"),
                                     std::string("inflated"), std::string("warped")),
                     testing::Values(RetargetSpace::Local, RetargetSpace::Gradient)),
    [](const auto& info) {
        // Joins target and space, for example "bent_gradient", which keeps all twelve combinations
        // distinct.
        return std::get<0>(info.param) + "_" +
               std::string(retargetSpaceName(std::get<1>(info.param)));
    });

// One way to spoil a matching mesh. `what` becomes the test's name, `change` edits the mesh in
// place, and `says` is a piece of the message that the refusal has to contain. The edits are
// lambdas without captures, so they convert to the plain function pointer.
struct TopologyCase {
    const char* what;
    void (*change)(CModel&);
    const char* says;
};

class RetargetTopology : public testing::TestWithParam<TopologyCase> {};

TEST_P(RetargetTopology, IsRefusedNamingTheFirstDifference) {
    const Suzanne& s = suzanne();
    CModel other;
    readModel(other, "suzanne_turned.obj");
    // The edit goes to a mesh read for this test alone, so the shared neutral stays as it was for
    // later tests.
    GetParam().change(other);
    const RetargetResult result = retargetMorphTargets(s.neutral, s.expressions, other, {});
    EXPECT_FALSE(result);
    // A refusal must hand back no records at all, so a caller cannot pick up a partly finished
    // list.
    EXPECT_TRUE(result.records.empty());
    EXPECT_NE(result.error.find(GetParam().says), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("same topology"), std::string::npos) << result.error;
}

// The edits go from plain counts to finer differences. One vertex more makes 507 into 508, and one
// face fewer makes 500 into 499. The other two keep both counts, so they are found only by
// comparing the faces themselves. Messages number faces from 1: faces[41] is reported as face 42
// and faces[7] as face 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetargetTopology,
    testing::Values(TopologyCase{"vertex", [](CModel& m) { m.positions.push_back({}); },
                                 "suzanne_turned.obj has 508 vertices but suzanne.obj has 507"},
                    TopologyCase{"face", [](CModel& m) { m.faces.pop_back(); },
                                 "suzanne_turned.obj has 499 faces but suzanne.obj has 500"},
                    TopologyCase{"corner",
                                 [](CModel& m) {
                                     auto& c = m.faces[41].positionIndices;
                                     // Swapping two neighbouring corners keeps the face's vertex
                                     // set and its corner count. Only a comparison that respects
                                     // the order of the corners notices it.
                                     std::swap(c[1], c[2]);
                                 },
                                 "face 42 of suzanne_turned.obj has the corners"},
                    TopologyCase{"cornerCount",
                                 [](CModel& m) { m.faces[7].positionIndices.push_back(0); },
                                 "face 8 of suzanne_turned.obj"}),
    [](const auto& info) { return std::string(info.param.what); });

// A record that moves an eyeball whole: a part without a held vertex, held to the local frames.
MorphTarget eyeLookingUp(const CModel& mesh) {
    MorphTarget record;
    record.name = "look_up";
    // Set to the mesh's vertex count, since the record's indices refer to this mesh; the loop
    // below uses it as its limit as well.
    record.basept = static_cast<int32_t>(mesh.positions.size());
    for (int32_t v = 0; v < record.basept; ++v)
        if (mesh.positions[static_cast<size_t>(v)].x > 0.2f &&
            mesh.positions[static_cast<size_t>(v)].y < -0.6f &&
            std::fabs(mesh.positions[static_cast<size_t>(v)].z - 0.24f) < 0.2f) {
            // The three lists grow together, so entry m of each describes the same vertex, and the
            // indices come out ascending and without duplicates. The box behind the test takes z
            // from 0.04 to 0.44. Every vertex taken gets the same delta, so within the part
            // nothing stretches or turns.
            record.indices.push_back(v);
            record.vertices.push_back(mesh.positions[static_cast<size_t>(v)]);
            record.deltas.push_back({0.0f, 0.0f, 0.05f});
        }
    return record;
}

TEST(RetargetGradient, APartMovedWholeFollowsTheTurnedTarget) {
    const Suzanne& s = suzanne();
    CModel turned;
    readModel(turned, "suzanne_turned.obj");
    const MorphTargetList look{eyeLookingUp(s.neutral)};
    ASSERT_GT(look[0].indices.size(), 33u); // the eyeball and the skin in front of it
    RetargetOptions options;
    options.space = RetargetSpace::Local;
    // The local result serves as the reference here, as no truth file exists for this made-up
    // record. The gradient result further down is compared with it and not with an independent
    // answer.
    const RetargetResult local = retargetMorphTargets(s.neutral, look, turned, options);
    options.space = RetargetSpace::Gradient;
    const RetargetResult gradient = retargetMorphTargets(s.neutral, look, turned, options);
    ASSERT_TRUE(local) << local.error;
    ASSERT_TRUE(gradient) << gradient.error;
    EXPECT_LE(relativeError(gradient.records[0], local.records[0], turned.positions.size()), 0.002);
}

TEST(RetargetRecords, AreByIndexOnTheTargetWithItsTolerance) {
    const Suzanne& s = suzanne();
    CModel scaled;
    readModel(scaled, "suzanne_scaled.obj");
    RetargetOptions options;
    options.scale = true;
    options.distanceFactor = 0.01f; // smaller moves than this stay out
    const RetargetResult result = retargetMorphTargets(s.neutral, s.expressions, scaled, options);
    ASSERT_TRUE(result) << result.error;
    // Computed from the target mesh and the same factor as in the options, because the threshold
    // has to fit the mesh that the new records belong to.
    const float tolerance = matchTolerance(scaled, 0.01f);
    for (size_t k = 0; k < result.records.size(); ++k) {
        const MorphTarget& record = result.records[k];
        EXPECT_EQ(record.name, s.expressions[k].name);
        EXPECT_EQ(record.target, s.expressions[k].target);
        EXPECT_EQ(record.source, "suzanne_scaled.obj");
        EXPECT_EQ(record.basept, 507);
        EXPECT_TRUE(invariantViolation(record).empty());
        ASSERT_FALSE(record.indices.empty());
        // Strictly fewer vertices than the source record shows that the raised threshold really
        // dropped some; otherwise the check on each delta below could pass without testing
        // anything.
        EXPECT_LT(record.indices.size(), s.expressions[k].indices.size());
        for (size_t m = 0; m < record.indices.size(); ++m) {
            // Exact equality, not a tolerance: the record must carry the target's resting position
            // for each index, not the neutral's.
            EXPECT_EQ(record.vertices[m], scaled.positions[static_cast<size_t>(record.indices[m])]);
            const Vector3& d = record.deltas[m];
            // The threshold applies to the largest single component and not to the length. With a
            // tolerance of 0.02, a delta of (0.015, 0.015, 0.015) has a length of about 0.026 and
            // would still have to be left out.
            EXPECT_GT(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), tolerance);
        }
    }
    // The report has one line per record in list order, giving the vertices kept out of the mesh's
    // 507, with CRLF line ends and a blank line to close. The counts are taken from the result,
    // since they depend on the threshold set above.
    EXPECT_EQ(retargetReport(result),
              "*** Retarget MT ***\r\n"
              "blink_L: " +
                  std::to_string(result.records[0].indices.size()) +
                  "/507\r\njaw_open: " + std::to_string(result.records[1].indices.size()) +
                  "/507\r\nsmile: " + std::to_string(result.records[2].indices.size()) +
                  "/507\r\nbrow_raise: " + std::to_string(result.records[3].indices.size()) +
                  "/507\r\n\r\n");
}

TEST(RetargetRecords, GoOntoTheSourceByPositionAsByIndex) {
    const Suzanne& s = suzanne();
    CModel turned;
    readModel(turned, "suzanne_turned.obj");
    // A copy of the expressions in which only the vertex count is altered. Indices, vertices and
    // deltas remain right, so matching by position has all it needs to find the same vertices
    // again.
    MorphTargetList elsewhere = s.expressions;
    for (MorphTarget& record : elsewhere)
        record.basept = 9999; // made on a mesh of another vertex count
    // With default options the foreign vertex count alone is enough for a refusal. The message
    // counts morph targets from 1 and names the option that would help.
    const RetargetResult refused = retargetMorphTargets(s.neutral, elsewhere, turned, {});
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("morph target 1 \"blink_L\" was made on a mesh of 9999"),
              std::string::npos)
        << refused.error;
    EXPECT_NE(refused.error.find("retarget it by position"), std::string::npos);
    RetargetOptions byPosition;
    byPosition.byPosition = true;
    const RetargetResult moved = retargetMorphTargets(s.neutral, elsewhere, turned, byPosition);
    const RetargetResult byIndex = retargetMorphTargets(s.neutral, s.expressions, turned, {});
    ASSERT_TRUE(moved) << moved.error;
    // Whole records are compared for equality, with no tolerance: finding the vertices by position
    // must lead to the same result as using their indices directly.
    EXPECT_EQ(moved.records, byIndex.records);
}

TEST(RetargetOptions, OutOfRangeAndEmptyInputsAreRefused) {
    const Suzanne& s = suzanne();
    // Covers a negative number, a value that is not a number and an infinite one. NaN fails every
    // ordered comparison, so a check for `radius < 0` alone would let it through.
    for (float radius : {-0.1f, std::nanf(""), INFINITY}) {
        RetargetOptions options;
        options.radius = radius;
        const RetargetResult result =
            retargetMorphTargets(s.neutral, s.expressions, s.neutral, options);
        EXPECT_EQ(result.error, "the radius must be a finite factor, not negative");
    }
    EXPECT_EQ(retargetMorphTargets(s.neutral, {}, s.neutral, {}).error,
              "there is no morph target to retarget");
    CModel broken;
    readModel(broken, "suzanne_turned.obj");
    // Only one coordinate of one vertex is spoiled. The array index 4 is vertex 5 in the message,
    // which counts as the OBJ file does.
    broken.positions[4].y = std::nanf("");
    EXPECT_EQ(retargetMorphTargets(s.neutral, s.expressions, broken, {}).error,
              "vertex 5 of suzanne_turned.obj (counted from 1, as in the file) has a coordinate "
              "that is not a finite number; retarget needs finite positions");
    RetargetOptions coarse;
    // A factor this coarse puts the threshold above every move, so the records would all end up
    // empty. That is answered with an error, not with a list of empty records.
    coarse.distanceFactor = 10.0f;
    const RetargetResult none = retargetMorphTargets(s.neutral, s.expressions, s.neutral, coarse);
    EXPECT_FALSE(none);
    EXPECT_NE(none.error.find("no morph target keeps a vertex of suzanne.obj"), std::string::npos);
    // The radius 0 takes the one-rings, one beyond the box the whole head: still exact on the
    // turned target.
    CModel turned;
    readModel(turned, "suzanne_turned.obj");
    const MorphTargetList truths = readRecords("suzanne_turned_truth.lmt");
    // The two ends of the accepted range. Zero has to be valid, in contrast to the negative radius
    // refused above, and a huge value must not harm the accuracy.
    for (float radius : {0.0f, 100.0f}) {
        RetargetOptions options;
        options.radius = radius;
        const RetargetResult result =
            retargetMorphTargets(s.neutral, s.expressions, turned, options);
        ASSERT_TRUE(result) << result.error;
        for (size_t k = 0; k < truths.size(); ++k)
            EXPECT_LE(relativeError(result.records[k], truths[k], 507), 0.002)
                << radius << " " << truths[k].name;
    }
}

// A move far beyond the mesh's box looks for the map where it ends outside every ball.
TEST(RetargetOptions, AMoveFarBeyondTheMeshIsMappedWhereItStarts) {
    const Suzanne& s = suzanne();
    CModel turned;
    readModel(turned, "suzanne_turned.obj");
    MorphTarget far = s.expressions[0];
    // The products still fit in a float, but their squares would not. Code that squares such a
    // delta in single precision gets infinity.
    for (Vector3& d : far.deltas)
        d = {d.x * 1e20f, d.y * 1e20f, d.z * 1e20f};
    for (RetargetSpace space : {RetargetSpace::Local, RetargetSpace::Gradient}) {
        RetargetOptions options;
        options.space = space;
        options.scale = true;
        const RetargetResult result = retargetMorphTargets(s.neutral, {far}, turned, options);
        ASSERT_TRUE(result) << result.error;
        MorphTarget truth = far;
        const MorphTargetList truths = readRecords("suzanne_turned_truth.lmt");
        // The deltas come from the truth file while the indices stay those of the source record,
        // so the two records must list the same vertices in the same order. They are then enlarged
        // by the same factor as the input.
        truth.deltas = truths[0].deltas;
        for (Vector3& d : truth.deltas)
            d = {d.x * 1e20f, d.y * 1e20f, d.z * 1e20f};
        EXPECT_LE(relativeError(result.records[0], truth, 507), 0.002) << retargetSpaceName(space);
    }
}

TEST(RetargetSpaces, HaveTheirNames) {
    // Goes from value to name and back for the three spaces, so a name changed in only one of the
    // two functions is caught.
    for (RetargetSpace space :
         {RetargetSpace::Global, RetargetSpace::Local, RetargetSpace::Gradient})
        EXPECT_EQ(retargetSpaceNamed(retargetSpaceName(space)), space);
    // Names are matched with their case, and an unknown name gives no value instead of a default
    // space.
    EXPECT_EQ(retargetSpaceNamed("Local"), std::nullopt);
    EXPECT_EQ(retargetSpaceName(RetargetSpace::Gradient), "gradient");
}

// The rotation by `degrees` about `axis` (Rodrigues), in double.
struct Turn {
    // Stored by rows: component i of the result is row i times the point.
    double m[3][3];
    Vector3 operator()(const Vector3& p) const {
        const double v[3] = {p.x, p.y, p.z};
        // Each sum is formed in double and rounded to float once, at the end, which keeps the
        // computed truth well within the tight bound of the test that uses it.
        float out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2]);
        return {out[0], out[1], out[2]};
    }
};

// The axis may have any length except zero, since it is divided by its length first. Positive
// angles follow the right-hand rule: 90 degrees about (0, 0, 1) gives m[0][1] = -1 and m[1][0] =
// 1, so (1, 0, 0) goes to (0, 1, 0).
Turn turnAbout(const Vector3& axis, double degrees) {
    const double n = length(axis);
    const double a[3] = {axis.x / n, axis.y / n, axis.z / n};
    const double t = degrees * 3.14159265358979323846 / 180.0, c = std::cos(t), s = std::sin(t);
    Turn turn{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            turn.m[i][j] = (i == j ? c : 0.0) + (1 - c) * a[i] * a[j];
    // The loop above filled in the symmetric part. These six lines add the antisymmetric part with
    // the sine, whose signs decide the direction of the turn; flipping them would give the inverse
    // rotation.
    turn.m[0][1] -= s * a[2];
    turn.m[0][2] += s * a[1];
    turn.m[1][0] += s * a[2];
    turn.m[1][2] -= s * a[0];
    turn.m[2][0] -= s * a[1];
    turn.m[2][1] += s * a[0];
    return turn;
}

// A concave hexagon (an L, listed from a corner whose fan folds over) with two walls, and the
// same mesh turned 30 degrees about a slanted axis and moved.
TEST(RetargetPolygons, AConcaveNGonFollowsATurnedTarget) {
    // The first six points outline the L, with its inward corner at index 1. A fan from index 0
    // begins with the triangle 0, 1, 2, whose signed area is -0.5, while the whole outline has +3.
    // A normal taken from that triangle alone would point the wrong way. The last three points are
    // the tops of the walls.
    const std::vector<Vector3> floor = {{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0},
                                        {2, 0, 0}, {2, 0, 1}, {0, 0, 1}, {0, 2, 1}};
    // The walls share the edges 4-5 and 3-4 with the hexagon and the edge 4-7 with each other.
    // Vertex 1 belongs to the hexagon only, so its frame depends on how that one concave face is
    // handled.
    const std::vector<test::FaceSpec> faces = {{0, 1, 2, 3, 4, 5}, {4, 5, 6, 7}, {3, 4, 7, 8}};
    CModel source, target;
    test::makeModel(source, "l.obj", floor, faces);
    const Turn turn = turnAbout({1, 1, 2}, 30.0);
    std::vector<Vector3> turnedFloor;
    for (const Vector3& p : floor)
        turnedFloor.push_back(plus(turn(p), {3, -1, 2}));
    test::makeModel(target, "l_turned.obj", turnedFloor, faces);
    MorphTarget record;
    record.name = "fold";
    record.basept = 9;
    // One moved vertex is the inward corner of the L and the other is the top of a wall, so both a
    // concave and an ordinary neighbourhood are covered.
    record.indices = {1, 6};
    record.vertices = {floor[1], floor[6]};
    record.deltas = {{0, 0, 0.3f}, {0.1f, 0, -0.2f}};
    for (RetargetSpace space : {RetargetSpace::Local, RetargetSpace::Gradient}) {
        RetargetOptions options;
        options.space = space;
        options.radius = 0.5f;
        const RetargetResult result = retargetMorphTargets(source, {record}, target, options);
        ASSERT_TRUE(result) << result.error;
        MorphTarget truth = record;
        for (Vector3& d : truth.deltas)
            d = turn(d);
        EXPECT_LE(relativeError(result.records[0], truth, 9), 1e-4) << retargetSpaceName(space);
    }
}

} // namespace
} // namespace kalvex
