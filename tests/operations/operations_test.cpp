// The operations layer: one check, one sentence, worded for the caller; refusals of the right
// kind; nothing written when a refusal comes.
#include "formats/lmt_format.h"
#include "operations/checks.h"
#include "operations/file_operations.h"
#include "operations/record_operations.h"
#include "operations/retarget_operation.h"
#include "operations/transfer_operation.h"
#include "support/models.h"
#include "support/scratch.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace kalvex::operations {
namespace {

using test::ScratchTest;

// Two calls differ in the name alone, so their meshes agree vertex by vertex and face by face
// until a test alters one.
CModel cube(const std::string& name) {
    CModel model;
    test::makeModel(model, name, test::cubePositions(), test::cubeFaces());
    return model;
}

// One corner of the cube lifted by `height`, as a record made on the cube.
MorphTarget lift(float height) {
    // The three lists describe one entry: vertex 6 of an eight-vertex base, at (1, 1, 1), moves by
    // (0, 0, height). basept must equal the cube's vertex count for the record to fit by index;
    // tests that need a misfit overwrite it.
    MorphTarget record;
    record.name = "lift";
    record.basept = 8;
    record.indices = {6};
    record.vertices = {{1, 1, 1}};
    record.deltas = {{0, 0, height}};
    return record;
}

// What a call refused with: its sentence and kind ("" when it did not refuse).
struct Refused {
    std::string sentence;
    // Failed is also what a call that did not refuse returns, so kind means something only when
    // sentence is not empty.
    RefusalKind kind = RefusalKind::Failed;
};
// Catches Refusal alone; another exception passes through and fails the test. The result of the
// call is dropped, so a test that needs it assigns it inside the lambda.
Refused refusalOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Refusal& refusal) {
        return {refusal.what(), refusal.kind};
    }
    return {};
}

TEST(OperationWording, EachCallerReadsItsOwnOptionNames) {
    const CModel base = cube("base.obj");
    MorphTarget other = lift(1.0f);
    // The cube has 8 vertices, so a record made for 9 cannot be applied by index, and the refusal
    // has to name the by-position option.
    other.basept = 9;
    struct Case {
        const Wording& wording;
        std::string remedy;
        std::string weights;
    };
    // Both callers go through the same two refusals; what differs is how each spells the option or
    // the argument.
    for (const Case& c : {Case{batchToolWording(), "apply it with --by-position to match",
                               "2 --weight values for 3 morph targets"},
                          Case{pythonWording(), "apply it with by_position=True to match",
                               "2 weights for 3 morph targets"}}) {
        const Refused misfit = refusalOf([&] {
            apply(
                {.base = base, .baseLabel = "base.obj", .records = {other}, .wording = c.wording});
        });
        EXPECT_NE(misfit.sentence.find(c.remedy), std::string::npos) << misfit.sentence;
        // Two weights for three records are neither one for all nor one each. The first half of
        // the sentence depends on the caller, the ending is shared.
        const Refused count = refusalOf([&] {
            apply({.base = base,
                   .baseLabel = "base.obj",
                   .records = {lift(1), lift(2), lift(3)},
                   .weights = {1, 2},
                   .wording = c.wording});
        });
        EXPECT_EQ(count.sentence, c.weights + "; give one for all or one per record");
    }
}

TEST(OperationChecks, FactorsMustBeFiniteAndNotNegative) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Comparing with 0 alone would let some of these through: inf is not below 0, and a comparison
    // with NaN is false.
    for (float refused : {-0.5f, nan, inf, -inf}) {
        const Refused r = refusalOf([&] { checkFactor(refused, "--distance"); });
        EXPECT_EQ(r.kind, RefusalKind::Usage) << refused;
        // rfind with position 0 tests whether the sentence starts with this text; the refused
        // value that follows is left open.
        EXPECT_EQ(r.sentence.rfind("--distance must be a finite number of at least 0, not ", 0), 0u)
            << r.sentence;
    }
    // The lower bound is inclusive: 0 is kept.
    for (float kept : {0.0f, 0.0001f, 5.0f})
        EXPECT_EQ(refusalOf([&] { checkFactor(kept, "distance"); }).sentence, "") << kept;
    // The value as given, not rounded to six places (-1e-09 would read "-0.000000").
    EXPECT_EQ(refusalOf([&] { checkFactor(-1e-9f, "distance"); }).sentence,
              "distance must be a finite number of at least 0, not -1e-09");
    EXPECT_EQ(refusalOf([&] { checkAngle(200.5f, "max_angle"); }).sentence,
              "max_angle must be a number of degrees from 0 to 180, not 200.5");
    // The operations check theirs before any work.
    const CModel base = cube("base.obj");
    // The record fits the base and the weights are left out, so the NaN factor is the one thing to
    // refuse.
    EXPECT_EQ(refusalOf([&] {
                  apply({.base = base,
                         .baseLabel = "base.obj",
                         .records = {lift(1)},
                         .distanceFactor = nan,
                         .wording = pythonWording()});
              }).kind,
              RefusalKind::Usage);
}

TEST(OperationChecks, WeightCountsAreOneForAllOrOnePerRecord) {
    struct Case {
        std::vector<float> weights;
        size_t records;
        std::vector<float> perRecord; // empty: refused
    };
    // No weights give the default 0.5 to each record, and a single 2 is spread over three. Two
    // weights for two records are taken in order; two for three, or three for one, are refused.
    for (const Case& c : {Case{{}, 2, {0.5f, 0.5f}}, Case{{2}, 3, {2, 2, 2}},
                          Case{{1, 2}, 2, {1, 2}}, Case{{1, 2}, 3, {}}, Case{{1, 2, 3}, 1, {}}}) {
        // Stays empty when the call refuses, which is what perRecord holds for a refused case.
        std::vector<float> got;
        const Refused r = refusalOf(
            [&] { got = weightPerRecord(c.weights, c.records, 0.5f, batchToolWording()); });
        EXPECT_EQ(got, c.perRecord) << c.weights.size() << " for " << c.records;
        // Ties the refusal to the empty perRecord; without it, an empty result returned with no
        // refusal would pass the check above.
        EXPECT_EQ(r.sentence.empty(), !c.perRecord.empty()) << r.sentence;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // The count is right, two for two, so it is the value that is refused, and the sentence quotes
    // inf, not the valid 1.
    const Refused r = refusalOf([&] { weightPerRecord({1, inf}, 2, 0.5f, pythonWording()); });
    EXPECT_EQ(r.sentence, "weights must be a finite number: inf");
    EXPECT_EQ(r.kind, RefusalKind::Usage);
    const CModel base = cube("base.obj");
    // The same check reached through combine, with one weight for one record, so that the count is
    // again not the reason.
    EXPECT_EQ(refusalOf([&] {
                  combine({.base = base,
                           .baseLabel = "base.obj",
                           .records = {lift(1)},
                           .weights = {std::numeric_limits<float>::quiet_NaN()},
                           .wording = batchToolWording()},
                          "mix");
              }).sentence,
              "--weight values must be a finite number: nan");
}

TEST(RecordOperations, RefuseWhatWouldMoveNothingInTheCallersWords) {
    const CModel base = cube("base.obj");
    // Shifted by 10, the corner at (1, 1, 1) lies at (11, 1, 1) and its mirror image at (-11, 1,
    // 1), far from any vertex or face. The vertex count stays 8, so the records still fit the
    // mesh.
    CModel shifted = cube("aside.obj");
    for (Vector3& p : shifted.positions)
        p.x += 10; // no vertex has a mirror partner across x = 0
    const MorphTargetList records{lift(1)};
    struct Case {
        std::function<void()> call;
        std::string sentence;
    };
    // The batch tool's sentences end with "nothing written" and a hint naming an option; the
    // Python ones stop at the fact, since a Python call has no output file to speak of.
    const std::vector<Case> cases{
        {[&] {
             // Source and target are the same mesh, so each displacement is zero and no vertex
             // passes the tolerance.
             create({.source = base,
                     .sourceLabel = "a.obj",
                     .target = base,
                     .targetLabel = "b.obj",
                     .wording = batchToolWording()});
         },
         "no vertex of b.obj moved more than the tolerance 0.000100 from a.obj; nothing written "
         "(a smaller --distance keeps smaller moves)"},
        {[&] {
             // The record would move a vertex, but the weight 0 scales its displacement to
             // nothing.
             combine({.base = base,
                      .baseLabel = "the base mesh",
                      .records = {lift(1)},
                      .weights = {0},
                      .wording = pythonWording()},
                     "Mix");
         },
         "the mix moves no vertex of the base mesh more than the tolerance 0.000100"},
        {[&] {
             mirror({.source = shifted,
                     .sourceLabel = "aside.obj",
                     .records = records,
                     .wording = batchToolWording()});
         },
         "no mirrored record keeps a vertex (8 of 8 vertices of aside.obj have neither a mirror "
         "partner within the tolerance nor a point of the surface within --max-distance); "
         "nothing written (a larger --distance finds partners further away)"},
        {[&] {
             split({.source = base, .sourceLabel = "s", .records = {}, .wording = pythonWording()});
         },
         "no morph target given"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c.call).sentence, c.sentence);
}

TEST(RecordOperations, ApplyMovesTheBaseAndSplitWarnsOfAnEmptyPart) {
    const CModel base = cube("base.obj");
    // The weight scales the displacement: 2 * 0.5 = 1, which takes vertex 6 from (1, 1, 1) to (1,
    // 1, 2).
    const ApplyOutput applied = apply({.base = base,
                                       .baseLabel = "base.obj",
                                       .records = {lift(2)},
                                       .weights = {0.5f},
                                       .wording = batchToolWording()});
    ASSERT_EQ(applied.positions.size(), 8u);
    EXPECT_EQ(applied.positions[6], (Vector3{1, 1, 2}));
    // Vertex 0 is not in the record's indices and must come back exactly as it was.
    EXPECT_EQ(applied.positions[0], base.positions[0]);

    // The lifted corner lies at x = 1, on the + side only: the right part keeps nothing.
    const SplitOutput parts = split({.source = base,
                                     .sourceLabel = "base.obj",
                                     .records = {lift(1)},
                                     .falloff = 0,
                                     .wording = batchToolWording()});
    // One record gives two parts even though one of them is empty; the empty part brings a
    // warning, not a refusal.
    ASSERT_EQ(parts.records.size(), 2u);
    ASSERT_EQ(parts.warnings.size(), 1u);
    EXPECT_NE(parts.warnings[0].find("lift_R"), std::string::npos) << parts.warnings[0];
    EXPECT_NE(parts.warnings[0].find("; written all the same"), std::string::npos);
}

TEST(TransferOperation, ChecksTheSourceBeforeTheTargetIsNeeded) {
    const CModel source = cube("source.obj");
    // Stands for a target that has not been loaded yet. checkTransferSource must reach its verdict
    // without it, while transfer itself refuses it.
    const CModel empty;
    MorphTarget other = lift(1);
    // 20 does not match the 8 vertices of the source, which matters when records are matched by
    // index.
    other.basept = 20;
    const MorphTargetList records{other};
    const TransferInput input{.source = source,
                              .sourceLabel = "source.obj",
                              .records = records,
                              .target = empty,
                              .targetLabel = "target.obj",
                              .options = {},
                              .wording = batchToolWording()};
    const Refused r = refusalOf([&] { checkTransferSource(input); });
    EXPECT_NE(r.sentence.find("transfer it with --by-position"), std::string::npos) << r.sentence;
    // Matching by position drops the demand on the vertex count, so the same record now passes the
    // source check.
    TransferInput byPosition = input;
    byPosition.options.byPosition = true;
    EXPECT_EQ(refusalOf([&] { checkTransferSource(byPosition); }).sentence, "");
    // With the source accepted, the whole transfer gets as far as the target and refuses it for
    // having no vertices.
    EXPECT_EQ(refusalOf([&] { transfer(byPosition); }).sentence, "target.obj: no vertices");
}

// The window carries its whole list; the other callers are told to leave an empty record out.
TEST(TransferOperation, ARecordWithoutDisplacementsIsRefusedUnlessKept) {
    const CModel source = cube("source.obj");
    const CModel target = cube("target.obj");
    MorphTarget empty;
    empty.name = "empty";
    // The basept fits the source, so the missing displacements are the record's one ground for
    // refusal. The sentence below counts it from 1, as morph target 2.
    empty.basept = 8;
    const MorphTargetList records{lift(1), empty};
    TransferInput input{.source = source,
                        .sourceLabel = "source.obj",
                        .records = records,
                        .target = target,
                        .targetLabel = "target.obj",
                        .options = {},
                        .wording = windowWording()};
    EXPECT_EQ(refusalOf([&] { transfer(input); }).sentence,
              "morph target 2 \"empty\" has no displacements; leave it out");
    // With the flag set the output keeps the length and order of the input, so a caller can match
    // records by their place in the list; the empty one comes back empty, with its name.
    input.keepRecordsWithoutDisplacements = true;
    const TransferOutput out = transfer(input);
    ASSERT_EQ(out.records.size(), 2u);
    EXPECT_FALSE(out.records[0].indices.empty());
    EXPECT_TRUE(out.records[1].indices.empty());
    EXPECT_EQ(out.records[1].name, "empty");
}

TEST(TransferOperation, GivesTheCountsOfItsReport) {
    const CModel source = cube("source.obj");
    CModel target = cube("target.obj");
    // With maxDistance at 0.5 below, this vertex cannot find a surface point, which gives a count
    // of at least one out of reach.
    target.positions[0] = {-5, -5, -5}; // far off the source's surface
    const MorphTargetList records{lift(1)};
    TransferOptions options;
    options.maxDistance = 0.5f;
    const TransferOutput out = transfer({.source = source,
                                         .sourceLabel = "source.obj",
                                         .records = records,
                                         .target = target,
                                         .targetLabel = "target.obj",
                                         .options = options,
                                         .wording = pythonWording()});
    // The core function run on the same input is the reference: the operation must pass its counts
    // on unchanged.
    const TransferResult core = transferMorphTargets(source, records, target, options);
    EXPECT_EQ(out.targetVertices, 8u);
    EXPECT_EQ(out.outOfReach, core.outOfReach);
    EXPECT_EQ(out.filled, core.filled);
    // Without this, the comparisons above could hold with every count at zero.
    EXPECT_GE(out.outOfReach, 1u);
    EXPECT_NE(out.report.find("out of reach: " + std::to_string(out.outOfReach) + "/8"),
              std::string::npos)
        << out.report;
}

TEST(RetargetOperation, RefusesInTheCallersWordsAndNamesTheMeshesByTheirLabels) {
    const CModel source = cube("source.obj");
    const MorphTargetList records{lift(0.5f)};
    CModel twisted = cube("twisted.obj");
    // Swapping two corners keeps the vertex and face counts, so the difference shows only when
    // faces are compared corner by corner. faces[3] is face 4 in the sentence, whose corners go
    // from 3 4 8 7 to 4 3 8 7.
    std::swap(twisted.faces[3].positionIndices[0], twisted.faces[3].positionIndices[1]);
    // Pointers, because a braced list cannot hold references. The topology sentence names no
    // option and so reads the same for both callers; the radius sentence does not.
    for (const Wording* wording : {&batchToolWording(), &pythonWording()}) {
        // The labels carry a folder that the models' own names lack, so the sentence below shows
        // which of the two is quoted.
        RetargetInput input{.source = source,
                            .sourceLabel = "characters/source.obj",
                            .records = records,
                            .target = twisted,
                            .targetLabel = "characters/twisted.obj",
                            .options = {},
                            .wording = *wording};
        EXPECT_EQ(refusalOf([&] { retarget(input); }).sentence,
                  "face 4 of characters/twisted.obj has the corners 4 3 8 7 but that of "
                  "characters/source.obj has 3 4 8 7 (faces and vertices counted from 1, as in "
                  "the files); retarget needs two characters of the same topology");
        // The source check covers the options too and refuses the radius although the target is
        // still the twisted one.
        input.options.radius = -1;
        const Refused radius = refusalOf([&] { checkRetargetSource(input); });
        EXPECT_EQ(radius.sentence,
                  wording->radius + " must be a finite number of at least 0, not -1");
        EXPECT_EQ(radius.kind, RefusalKind::Usage);
    }
    MorphTarget other = lift(1);
    // A misfit by index again: 20 against the source's 8 vertices. The target is empty, so the
    // first refusal must come from the source side.
    other.basept = 20;
    const CModel empty;
    const MorphTargetList elsewhere{other};
    RetargetInput input{.source = source,
                        .sourceLabel = "source.obj",
                        .records = elsewhere,
                        .target = empty,
                        .targetLabel = "target.obj",
                        .options = {},
                        .wording = pythonWording()};
    const Refused r = refusalOf([&] { checkRetargetSource(input); });
    EXPECT_NE(r.sentence.find("retarget it with by_position=True"), std::string::npos)
        << r.sentence;
    // By position the vertex count no longer matters: the source check passes, and retarget goes
    // on to refuse the empty target.
    input.options.byPosition = true;
    EXPECT_EQ(refusalOf([&] { checkRetargetSource(input); }).sentence, "");
    EXPECT_EQ(refusalOf([&] { retarget(input); }).sentence, "target.obj: no vertices");
    const CModel same = cube("same.obj");
    const RetargetOutput out = retarget({.source = source,
                                         .sourceLabel = "source.obj",
                                         .records = records,
                                         .target = same,
                                         .targetLabel = "same.obj",
                                         .options = {},
                                         .wording = batchToolWording()});
    // One displacement on a mesh of 8 vertices reads 1/8.
    EXPECT_EQ(out.report, "*** Retarget MT ***\r\nlift: 1/8\r\n\r\n");
    // The retargeted record belongs to the target mesh, so its source is the target's label, not
    // "source.obj".
    EXPECT_EQ(out.records[0].source, "same.obj");
}

// TEST_F builds a new fixture object for each test; path(), dir and scratch come from the base.
struct FileOperations : ScratchTest {};

TEST_F(FileOperations, AModelWithAPositionThatIsNotFiniteIsNotWritten) {
    CModel model = cube("cube.obj");
    // One bad coordinate is enough to refuse the whole model. The sentence uses the index as
    // stored, so positions[3] is vertex 3.
    model.positions[3].y = std::numeric_limits<float>::infinity();
    const std::string file = path("cube.obj");
    EXPECT_EQ(refusalOf([&] { writeModel(model, file); }).sentence,
              file + ": vertex 3 is at (0, inf, 0), not a finite position; nothing written");
    // No entry at all: the refusal leaves no partly written file behind.
    EXPECT_EQ(scratch.entryCount(), 0u);
}

TEST_F(FileOperations, ImportWritesNothingWhenAFolderIsMissing) {
    ImportedScene scene;
    scene.model = cube("scene.obj");
    scene.records = {lift(1)};
    // The model's path is fine and only the records' folder is missing. Both paths have to be
    // checked before the first write, or scene.obj would be left without its records.
    const std::string obj = path("scene.obj"), missing = path("none/scene.lmt");
    const Refused r = refusalOf([&] { writeImport(scene, obj, missing); });
    EXPECT_EQ(r.sentence, missing + ": the folder " + path("none") + " does not exist");
    EXPECT_EQ(scratch.entryCount(), 0u);
}

TEST_F(FileOperations, OutputKindsAndPackRefuseOtherExtensions) {
    EXPECT_EQ(refusalOf([&] { checkOutputPath("a.lmt", OutputKind::Omt); }).sentence,
              "a.lmt: the output must be an .omt file");
    // Here the extension is a valid one, but two records do not fit a format that holds one.
    const Refused many = refusalOf([&] { checkRecordOutputPath("a.omt", 2, true); });
    EXPECT_EQ(many.kind, RefusalKind::Usage);
    EXPECT_EQ(many.sentence,
              "a.omt: an .omt file holds one morph target, but 2 morph targets are made; write "
              "an .lmt file");
    // This file is not created, yet the refusal speaks of its extension: the kind of input is
    // checked before anything is read.
    const std::vector<std::string> inputs{path("a.lmt")};
    EXPECT_EQ(refusalOf([&] { pack({.inputs = inputs, .output = path("p.lmt")}); }).sentence,
              path("a.lmt") + ": not a single morph-target file (.omt)");
    EXPECT_EQ(scratch.entryCount(), 0u);
}

TEST_F(FileOperations, RecordsWithoutContentAreRefusedOnlyWhereAsked) {
    // The extension is right and the content is empty, so the second argument of readRecords alone
    // decides: false accepts the file, true refuses it with a sentence that starts with the path.
    test::spit(dir / "empty.lmt", "");
    const std::string file = path("empty.lmt");
    EXPECT_EQ(refusalOf([&] { readRecords(file, false); }).sentence, "");
    EXPECT_EQ(refusalOf([&] { readRecords(file, true); }).sentence.rfind(file + ": ", 0), 0u);
    // The extension is refused even with false, and before the file, which does not exist, is
    // looked for.
    EXPECT_EQ(refusalOf([&] { readRecords(path("a.obj"), false); }).sentence,
              path("a.obj") + ": not a morph-target file (.omt or .lmt)");
}

} // namespace
} // namespace kalvex::operations
