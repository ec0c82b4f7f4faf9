// kalvex.transfer, retarget, wrap, mirror, split, combine and import_scene: the batch tool's
// commands of those names.
#include "operations/checks.h"
#include "python/bindings.h"
#include "python/python_support.h"

#include <memory>
#include <optional>
#include <pybind11/stl.h>

namespace kalvex::python {
namespace {

// Only the exact lower-case letters match, so 'X' is refused. The message shows the given value
// through Python's repr, quotes included, which makes stray spaces visible.
Axis axisArgument(AxisArg given) {
    const std::string axis = textArgument(given.value, "axis");
    if (axis == "x")
        return Axis::X;
    if (axis == "y")
        return Axis::Y;
    if (axis == "z")
        return Axis::Z;
    throw py::value_error("axis must be 'x', 'y' or 'z', not " +
                          py::repr(given.value).cast<std::string>());
}

// The records with the counts that kalvex-cli prints beside them.
struct TransferOutcome {
    // A Python object, so an outcome may be made, filled or destroyed only with the interpreter
    // lock held. The counts beside it are C++ data that the unlocked work can write.
    py::list records;
    TransferCounts counts;
};
// Follows the same rule as TransferOutcome: it's created before the lock is released, and its list
// is filled after the lock is taken back.
struct MirrorOutcome {
    py::list records;
    MirrorCounts counts;
};

// Works in three stages: the arguments are converted with the interpreter lock held, the transfer
// runs unlocked on C++ data alone, and the warnings and records become Python objects once the
// lock is back. The other commands below keep to the same order, so a new argument has to be
// converted before the release.
py::object transfer(MeshArg source, RecordsArg records, MeshArg to, FlagArg byPosition,
                    NumberArg distance, OptionalNumberArg maxDistance, NumberArg maxAngle,
                    FlagArg fill, FlagArg counts) {
    const CModel& from = meshArgument(source.value, "source");
    const CModel& onto = meshArgument(to.value, "to");
    MorphTargetList list = recordListArgument(records.value);
    TransferOptions options;
    options.byPosition = flagArgument(byPosition.value, "by_position");
    options.distanceFactor = numberArgument(distance.value, "distance");
    // None leaves maxDistance as TransferOptions sets it.
    if (!maxDistance.value.is_none()) {
        // Tested ahead of numberArgument so that the refusal can say that None is accepted too.
        if (!isNumber(maxDistance.value))
            throw py::type_error("max_distance must be a number or None, not " +
                                 typeName(maxDistance.value));
        options.maxDistance = numberArgument(maxDistance.value, "max_distance");
    }
    options.maxAngleDegrees = numberArgument(maxAngle.value, "max_angle");
    options.fill = flagArgument(fill.value, "fill");
    const bool withCounts = flagArgument(counts.value, "counts");
    MorphTargetList moved;
    Warnings warnings;
    // Declared outside the block because its py::list member allocates a Python object, which
    // needs the lock.
    TransferOutcome outcome;
    {
        // Other Python threads can run during this block. The destructor takes the lock back even
        // when transferRecords throws, so the exception reaches pybind11 with the lock held.
        py::gil_scoped_release unlocked;
        moved = transferRecords(from, list, onto, options, warnings, outcome.counts);
    }
    // Raising Python warnings needs the lock, hence after the block.
    issueWarnings(warnings);
    outcome.records = recordsToPython(std::move(moved));
    // The counts are gathered either way; the flag only chooses what is returned. As that is a
    // list or a TransferResult, the return type is the general py::object.
    if (!withCounts)
        return std::move(outcome.records);
    return py::cast(std::move(outcome));
}

// retargetSpaceNamed decides which names exist, and a name it doesn't know is refused here. The
// names in the message are written out by hand, so a new space has to be added there as well.
RetargetSpace spaceArgument(TextArg given) {
    const std::string space = textArgument(given.value, "space");
    if (const std::optional<RetargetSpace> chosen = retargetSpaceNamed(space))
        return *chosen;
    throw py::value_error("space must be 'global', 'local' or 'gradient', not " +
                          py::repr(given.value).cast<std::string>());
}

// A PAIRS file's path, or a sequence of (source_vertex, target_vertex) pairs (an (N, 2) array
// too); `where` gets the path.
LandmarkPairs landmarksArgument(py::handle landmarks, std::string& where) {
    // Paths are tested first because str and bytes are Python sequences too: 'pairs.txt' would
    // otherwise be walked letter by letter as if each were a pair. An object with __fspath__, such
    // as a pathlib.Path, also counts as a path.
    if (py::isinstance<py::str>(landmarks) || py::isinstance<py::bytes>(landmarks) ||
        py::hasattr(landmarks, "__fspath__")) {
        where = pathArgument(landmarks);
        return readLandmarkPairsFile(where);
    }
    // Sets and generators are neither sequences nor arrays, so they are refused here. An (N, 2)
    // numpy array passes, and the loop below gets its rows one at a time.
    if (!py::isinstance<py::sequence>(landmarks) && !py::isinstance<py::array>(landmarks))
        throw py::type_error(
            "landmarks must be the path of a PAIRS file or a sequence of (source_vertex, "
            "target_vertex) pairs, not " +
            typeName(landmarks));
    LandmarkPairs pairs;
    for (py::handle item : landmarks) {
        const std::vector<int32_t> pair = indicesArgument(item, "a landmark pair");
        // pairs holds those accepted so far, so size() + 1 is the position counted from 1: after
        // two good pairs, an item of three numbers is reported as pair 3 with 3 numbers.
        if (pair.size() != 2)
            throw py::value_error("each landmark pair is (source_vertex, target_vertex); pair " +
                                  std::to_string(pairs.size() + 1) + " has " +
                                  std::to_string(pair.size()) + " numbers");
        // The indices are stored as given, 0-based; neither mesh is known here, so they can't be
        // compared with the vertex counts at this point.
        pairs.push_back({pair[0], pair[1], 0});
    }
    return pairs;
}

using LandmarksArg = Arg<"str | os.PathLike | Sequence[tuple[int, int]]">;

// Takes one of two routes: without landmarks the records go straight to retargetRecords, with them
// to retargetAcrossRecords, which also gets the pairs and their path. The options are filled once,
// before the choice, so both routes see the same ones.
py::list retarget(MeshArg source, RecordsArg records, MeshArg to, TextArg space, NumberArg radius,
                  FlagArg scale, NumberArg distance, FlagArg byPosition,
                  Arg<"str | os.PathLike | Sequence[tuple[int, int]] | None"> landmarksArg) {
    const CModel& from = meshArgument(source.value, "source");
    const CModel& onto = meshArgument(to.value, "to");
    MorphTargetList list = recordListArgument(records.value);
    RetargetOptions options;
    options.space = spaceArgument(space);
    options.radius = numberArgument(radius.value, "radius");
    options.scale = flagArgument(scale.value, "scale");
    options.distanceFactor = numberArgument(distance.value, "distance");
    options.byPosition = flagArgument(byPosition.value, "by_position");
    py::handle landmarks = landmarksArg.value;
    MorphTargetList moved;
    Warnings warnings;
    if (landmarks.is_none()) {
        py::gil_scoped_release unlocked;
        moved = retargetRecords(from, list, onto, options, warnings);
    } else {
        // Stays empty when the pairs come as a sequence; for a PAIRS file it receives the path.
        std::string where;
        // This walks Python objects, so it has to come before the release on the next line.
        const LandmarkPairs pairs = landmarksArgument(landmarks, where);
        py::gil_scoped_release unlocked;
        moved = retargetAcrossRecords(from, list, onto, pairs, where, options, warnings);
    }
    // Each release ended with its own branch, so the lock is held again here.
    issueWarnings(warnings);
    return recordsToPython(std::move(moved));
}

// Reads the scene unlocked, then builds the tuple of mesh, records and weights from it. The
// weights are a separate list so that a caller gets them as plain floats, in the order of the
// records.
py::tuple importScene(PathArg path, OptionalNameArg mesh) {
    const std::string file = pathArgument(path.value);
    const std::string meshName =
        mesh.value.is_none() ? std::string() : nameFromPython(mesh.value, "mesh");
    ImportedScene scene;
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        scene = importSceneFileOrFail(file, meshName, warnings);
    }
    issueWarnings(warnings);
    // Collected before the records are moved away in the return statement; afterwards
    // scene.records could no longer be relied on.
    py::list weights;
    for (const MorphTarget& record : scene.records)
        weights.append(record.weight);
    // The model is moved out of the scene, which ends with this call. The shared pointer lets the
    // Python Mesh keep it alive from then on.
    auto model = std::make_shared<CModel>(std::move(scene.model));
    return py::make_tuple(py::cast(model), recordsToPython(std::move(scene.records)), weights);
}

// Has no warnings to issue, unlike transfer and split: how the vertices found what they mirror is
// told by the counts, which reach the caller only with counts=True.
py::object mirror(MeshArg source, RecordsArg records, AxisArg axis, NumberArg distance,
                  NumberArg maxDistance, FlagArg counts) {
    const CModel& from = meshArgument(source.value, "source");
    MorphTargetList list = recordListArgument(records.value);
    const Axis chosen = axisArgument(axis);
    const float factor = numberArgument(distance.value, "distance");
    const float reach = numberArgument(maxDistance.value, "max_distance");
    const bool withCounts = flagArgument(counts.value, "counts");
    MorphTargetList mirrored;
    MirrorOutcome outcome;
    {
        py::gil_scoped_release unlocked;
        // The two numbers are both floats and easily swapped: factor is the tolerance for a
        // partner vertex, reach the limit for reading the surface when there is no partner.
        mirrored = mirrorRecords(from, list, chosen, factor, reach, outcome.counts);
    }
    outcome.records = recordsToPython(std::move(mirrored));
    // As in transfer, the counts were filled whatever the flag says, and only the return type
    // depends on it.
    if (!withCounts)
        return std::move(outcome.records);
    return py::cast(std::move(outcome));
}

// A record can give two parts, so the returned list doesn't run index by index with the given one.
py::list split(MeshArg source, RecordsArg records, AxisArg axis, NumberArg falloff) {
    const CModel& from = meshArgument(source.value, "source");
    MorphTargetList list = recordListArgument(records.value);
    const Axis chosen = axisArgument(axis);
    const float width = numberArgument(falloff.value, "falloff");
    MorphTargetList parts;
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        parts = splitRecords(from, list, chosen, width, warnings);
    }
    issueWarnings(warnings);
    return recordsToPython(std::move(parts));
}

// Returns a single record instead of a list, so there is no recordsToPython step: pybind11
// converts the returned MorphTarget itself, after the lock has been taken back.
MorphTarget combine(MeshArg base, RecordsArg records, WeightsArg weights, FlagArg byPosition,
                    NumberArg distance, OptionalNameArg name) {
    const CModel& onto = meshArgument(base.value, "base");
    MorphTargetList list = recordListArgument(records.value);
    std::vector<float> given = weightsArgument(weights.value);
    const bool matched = flagArgument(byPosition.value, "by_position");
    const float factor = numberArgument(distance.value, "distance");
    // None gives the name "Mix"; a given name goes through nameFromPython, which names the
    // parameter when it refuses.
    const std::string chosen = name.value.is_none() ? "Mix" : nameFromPython(name.value, "name");
    Warnings warnings;
    MorphTarget mix;
    {
        py::gil_scoped_release unlocked;
        // list is handed over because nothing reads it afterwards; given and chosen are still
        // ordinary arguments.
        mix = combineRecords(onto, std::move(list), given, matched, factor, chosen, warnings);
    }
    issueWarnings(warnings);
    return mix;
}

std::string countText(size_t count) {
    return std::to_string(count);
}

// Registers the two result classes. Without this, the py::cast in transfer and mirror would raise
// for an unknown type when counts=True. Neither class gets a constructor, so Python code can
// receive these objects but not create them. The counts go through lambdas because they sit inside
// the nested counts member, which a plain member pointer for def_readonly can't reach.
void bindOutcomes(py::module_& module) {
    py::class_<TransferOutcome>(
        module, "TransferResult",
        "What transfer(..., counts=True) returns: the records and the counts kalvex-cli prints\n"
        "(\"out of reach: R/N vertices, F filled\").")
        .def_readonly("records", &TransferOutcome::records,
                      "The carried records, one per given record, in order.")
        .def_property_readonly(
            "target_vertices", [](const TransferOutcome& o) { return o.counts.targetVertices; },
            "The vertex count of the mesh transferred to.")
        .def_property_readonly(
            "out_of_reach", [](const TransferOutcome& o) { return o.counts.outOfReach; },
            "Target vertices with no source face within max_angle (and max_distance).")
        .def_property_readonly(
            "filled", [](const TransferOutcome& o) { return o.counts.filled; },
            "Of those, the ones the smooth fill gave a displacement.")
        .def("__repr__", [](const TransferOutcome& o) {
            // With 3 records, 12 of 5000 vertices out of reach and 10 of those filled, this gives
            // "<kalvex.TransferResult: 3 records, out of reach 12/5000 vertices, 10 filled>".
            return "<kalvex.TransferResult: " + countText(py::len(o.records)) +
                   " records, out of reach " + countText(o.counts.outOfReach) + "/" +
                   countText(o.counts.targetVertices) + " vertices, " + countText(o.counts.filled) +
                   " filled>";
        });
    // The three vertex counts split the source's vertices without overlap: of 100 vertices, 90
    // with partners and 6 by surface leave 4 without.
    py::class_<MirrorOutcome>(
        module, "MirrorResult",
        "What mirror(..., counts=True) returns: the records and how the source's vertices found\n"
        "what they mirror (partners + by_surface + without_partner == vertices).")
        .def_readonly("records", &MirrorOutcome::records,
                      "The mirrored records, one per given record, in order.")
        .def_property_readonly(
            "vertices", [](const MirrorOutcome& o) { return o.counts.vertices; },
            "The source's vertex count.")
        .def_property_readonly(
            "partners", [](const MirrorOutcome& o) { return o.counts.partners; },
            "Vertices with a partner vertex within the tolerance of their reflection.")
        .def_property_readonly(
            "by_surface", [](const MirrorOutcome& o) { return o.counts.bySurface; },
            "Vertices without a partner that took the source surface near their reflection.")
        .def_property_readonly(
            "without_partner", [](const MirrorOutcome& o) { return o.counts.withoutPartner; },
            "Vertices that mirror nothing.")
        .def("__repr__", [](const MirrorOutcome& o) {
            // The total is not printed, since it is the sum of the three counts shown.
            return "<kalvex.MirrorResult: " + countText(py::len(o.records)) + " records, " +
                   countText(o.counts.partners) + " partners, " + countText(o.counts.bySurface) +
                   " by surface, " + countText(o.counts.withoutPartner) + " without>";
        });
}

// A wrap's factor and angle, with the operation's sentences.
float checkedFactor(float value, const char* what) {
    // The refusal is caught here because it's a C++ type of the operations; throwRefusal passes it
    // on. A value that passes comes back unchanged, so the call can stand inside an assignment.
    try {
        operations::checkFactor(value, what);
    } catch (const operations::Refusal& refusal) {
        throwRefusal(refusal);
    }
    return value;
}

// The same wrapper as checkedFactor for the angle, with the parameter's Python name fixed, since
// wrap has only this one angle.
float checkedAngle(float degrees) {
    try {
        operations::checkAngle(degrees, "max_angle");
    } catch (const operations::Refusal& refusal) {
        throwRefusal(refusal);
    }
    return degrees;
}

int iterationsArgument(py::handle value) {
    // In Python bool is a subclass of int, so without the second test True would pass as 1
    // iteration. A float such as 10.0 is refused as well, not rounded.
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error("iterations must be an int, not " + typeName(value));
    return value.cast<int>();
}

std::pair<float, float> stiffnessArgument(py::handle value) {
    // The tests depend on their order: py::len raises for an object without a length, so it runs
    // only once the value is known to be a sequence. A str is excluded because one of two
    // characters, such as '50', would otherwise pass as a pair. Lists are accepted as well as
    // tuples.
    if (!py::isinstance<py::sequence>(value) || py::isinstance<py::str>(value) ||
        py::len(value) != 2)
        throw py::type_error("stiffness must be a pair of numbers (high, low), not " +
                             py::repr(value).cast<std::string>());
    auto pair = value.cast<py::sequence>();
    // The indexed names let a refusal say which of the two numbers is wrong.
    return {numberArgument(pair[0], "stiffness[0]"), numberArgument(pair[1], "stiffness[1]")};
}

// Gives back a new mesh and leaves source as it is. The distance and angle are checked here
// through checkedFactor and checkedAngle, which transfer does not do for its own; iterations and
// stiffness are checked here for type and shape.
std::shared_ptr<CModel> wrap(MeshArg source, MeshArg to, LandmarksArg landmarks,
                             Arg<"int"> iterations, Arg<"tuple[float, float]"> stiffness,
                             OptionalNumberArg maxDistance, NumberArg maxAngle) {
    const CModel& from = meshArgument(source.value, "source");
    const CModel& onto = meshArgument(to.value, "to");
    std::string where;
    const LandmarkPairs pairs = landmarksArgument(landmarks.value, where);
    WrapOptions options;
    options.iterations = iterationsArgument(iterations.value);
    // The order matters: high goes to stiffness[0] and low to stiffness[1], as the operation's
    // checks read them.
    const auto [high, low] = stiffnessArgument(stiffness.value);
    options.stiffness = {high, low};
    // None has to clear the option explicitly, so that the wrap runs without a limit whatever
    // WrapOptions starts with. Leaving the argument out is different: the binding's default is
    // then 0.1.
    if (maxDistance.value.is_none())
        options.maxDistance.reset();
    else if (!isNumber(maxDistance.value))
        throw py::type_error("max_distance must be a number or None, not " +
                             typeName(maxDistance.value));
    else
        options.maxDistance =
            checkedFactor(numberArgument(maxDistance.value, "max_distance"), "max_distance");
    options.maxAngleDegrees = checkedAngle(numberArgument(maxAngle.value, "max_angle"));
    // Created empty and filled by wrapMesh through the reference. If the wrap throws, the pointer
    // frees it and Python gets no half-made mesh.
    auto fitted = std::make_shared<CModel>();
    {
        py::gil_scoped_release unlocked;
        wrapMesh(from, onto, pairs, where, options, *fitted);
    }
    return fitted;
}

} // namespace

// Adds the result classes and then the functions to the module. The defaults given here are Python
// objects that reach the functions through the same Arg handles as a caller's values, so they pass
// the same conversions and checks.
void bindEditing(py::module_& module) {
    bindOutcomes(module);
    // The last argument of py::arg_v is the text shown for the default, so the tuple (50.0, 2.0)
    // reads as (50, 2). Each default stands here as value, as text and again in the docstring's
    // signature line; the three have to be changed together.
    module.def(
        "wrap", &wrap, py::arg("source"), py::arg("to"), py::arg("landmarks"),
        py::arg_v("iterations", 10, "10"),
        py::arg_v("stiffness", py::make_tuple(50.0, 2.0), "(50, 2)"),
        py::arg_v("max_distance", 0.1, "0.1"), py::arg_v("max_angle", 60.0, "60"),
        "wrap(source, to, landmarks, iterations=10, stiffness=(50, 2), max_distance=0.1, "
        "max_angle=60)\n--\n\n"
        "source's topology fitted onto the surface of `to` (another character), as kalvex-cli\n"
        "wrap does: landmarks is the path of a PAIRS file or a sequence of (source_vertex,\n"
        "target_vertex) pairs, 0-based, at least 3. The result is source with the fitted\n"
        "positions (its faces, texture coordinates, groups and materials kept), a Mesh.\n\n"
        "    fitted = kalvex.wrap(base, kalvex.read_obj('scan.obj'), 'pairs.txt')");
    // Everything after py::kw_only must be named in the call, so a stray positional argument can't
    // switch the return type to TransferResult. The defaults differ from wrap's: no distance limit
    // and 90 degrees here, 0.1 and 60 there.
    module.def(
        "transfer", &transfer, py::arg("source"), py::arg("records"), py::arg("to"),
        py::arg_v("by_position", false, "False"), py::arg_v("distance", 0.0001, "0.0001"),
        py::arg_v("max_distance", py::none(), "None"), py::arg_v("max_angle", 90.0, "90"),
        py::arg_v("fill", true, "True"), py::kw_only(), py::arg_v("counts", false, "False"),
        "transfer(source, records, to, by_position=False, distance=0.0001, max_distance=None, "
        "max_angle=90, fill=True, *, counts=False)\n--\n\n"
        "The records of source carried onto the mesh `to` (other vertices) by surface, as\n"
        "kalvex-cli transfer does: each vertex of `to` takes the displacement at the closest\n"
        "point of the source faces within max_angle degrees of its normal (and max_distance\n"
        "times source's mean box edge); vertices out of reach are filled in smoothly unless\n"
        "fill is False. The new records go by index on `to`. Returns the list of records, or\n"
        "with counts=True a TransferResult with them and the out-of-reach counts.\n\n"
        "    lod_records = kalvex.transfer(head, records, kalvex.read_obj('head_lod.obj'))\n"
        "    result = kalvex.transfer(head, records, lod, counts=True)\n"
        "    print(result.out_of_reach, result.filled)");
    // landmarks defaults to None, which keeps to the route for equal topologies. The space's
    // default passes through spaceArgument like a caller's, so it must be a name that
    // retargetSpaceNamed knows.
    module.def(
        "retarget", &retarget, py::arg("source"), py::arg("records"), py::arg("to"),
        py::arg_v("space", "local", "'local'"), py::arg_v("radius", 0.05, "0.05"),
        py::arg_v("scale", false, "False"), py::arg_v("distance", 0.0001, "0.0001"),
        py::arg_v("by_position", false, "False"), py::arg_v("landmarks", py::none(), "None"),
        "retarget(source, records, to, space='local', radius=0.05, scale=False, "
        "distance=0.0001, by_position=False, landmarks=None)\n--\n\n"
        "The records of source (a character's neutral shape) carried onto `to`, another\n"
        "character of the same topology (same vertex count and faces), as kalvex-cli retarget\n"
        "does: 'global' keeps each displacement, 'local' turns it by the rotation of its\n"
        "neighbourhood (radius times source's mean box edge; with scale by its linear map, which\n"
        "also follows its size and stretch), 'gradient' is deformation transfer through the\n"
        "target's linear map. The new records go by index on `to`. With landmarks (a PAIRS\n"
        "file's path or (source_vertex, target_vertex) pairs) `to` may have another topology:\n"
        "source is wrapped onto it (as kalvex.wrap does), the records retargeted onto the fit\n"
        "and transferred to `to` (list[MorphTarget]).\n\n"
        "    hero_records = kalvex.retarget(head, records, kalvex.read_obj('hero.obj'))");
    // distance and max_distance are passed to mirror by position, in the order of its C++
    // parameters, so the py::arg list must keep that order.
    module.def(
        "mirror", &mirror, py::arg("source"), py::arg("records"), py::arg_v("axis", "x", "'x'"),
        py::arg_v("distance", 0.0001, "0.0001"), py::arg_v("max_distance", 0.01, "0.01"),
        py::kw_only(), py::arg_v("counts", false, "False"),
        "mirror(source, records, axis='x', distance=0.0001, max_distance=0.01, *, "
        "counts=False)\n--\n\n"
        "Each record reflected across the plane axis = 0 of source, as kalvex-cli mirror does;\n"
        "the names swap their side marker (blink_L -> blink_R) or gain '_mirror'. A vertex's\n"
        "partner is the nearest vertex within distance (times the mean box edge) of its\n"
        "reflection; a vertex without one reads the source surface within max_distance of it.\n"
        "Returns the list of records, or with counts=True a MirrorResult with them and the\n"
        "counts (partners, by surface, without).\n\n"
        "    blink_R = kalvex.mirror(head, [blink_L])[0]");
    // There is no counts flag here, so the function can promise a list in every case.
    module.def(
        "split", &split, py::arg("source"), py::arg("records"), py::arg_v("axis", "x", "'x'"),
        py::arg_v("falloff", 0.1, "0.1"),
        "split(source, records, axis='x', falloff=0.1)\n--\n\n"
        "Each record split into NAME_L (the + side) and NAME_R with a smooth band falloff times\n"
        "source's size along the axis wide, as kalvex-cli split does; a part that keeps no\n"
        "vertex comes as a kalvex.Warning. Returns list[MorphTarget].\n\n"
        "    smile_L, smile_R = kalvex.split(head, [smile])");
    // weights and name both default to None, which the function tells apart from a given value;
    // the fallback name is chosen in combine, not here.
    module.def("combine", &combine, py::arg("base"), py::arg("records"),
               py::arg_v("weights", py::none(), "None"), py::arg_v("by_position", false, "False"),
               py::arg_v("distance", 0.0001, "0.0001"), py::arg_v("name", py::none(), "None"),
               "combine(base, records, weights=None, by_position=False, distance=0.0001, name=None)"
               "\n--\n\n"
               "The mix that apply makes of the records at their weights (None: 1) as one new\n"
               "MorphTarget on base, named name (else \"Mix\"), as kalvex-cli combine does.\n\n"
               "    wide = kalvex.combine(head, [smile, jaw_open], [1.0, 0.3], name='wide')");
    // The name can't be just "import", as the batch tool has it, because that is a reserved word
    // in Python.
    module.def(
        "import_scene", &importScene, py::arg("path"), py::arg_v("mesh", py::none(), "None"),
        "import_scene(path, mesh=None)\n--\n\n"
        "The first mesh with morph targets of a .gltf, .glb or .fbx file (or the mesh named\n"
        "mesh) with its targets as records by index and their default weights, as\n"
        "kalvex-cli import SCENE -o SCENE.obj reads it: (Mesh, list[MorphTarget],\n"
        "list[float]). The mesh and the records' source are named after the scene (head.glb:\n"
        "head.obj), and so is the material library that write_obj writes beside the OBJ\n"
        "(head.mtl).\n\n"
        "    head, records, weights = kalvex.import_scene('head.glb')");
}

} // namespace kalvex::python
