// kalvex.transfer, retarget, mirror, split, combine and import_scene: the batch tool's commands of
// those names.
#include "operations/checks.h"
#include "python/bindings.h"
#include "python/python_support.h"

#include <memory>
#include <optional>
#include <pybind11/stl.h>

namespace kalvex::python {
namespace {

Axis axisArgument(const std::string& axis) {
    if (axis == "x")
        return Axis::X;
    if (axis == "y")
        return Axis::Y;
    if (axis == "z")
        return Axis::Z;
    throw py::value_error("axis must be 'x', 'y' or 'z', not " +
                          py::repr(py::str(axis)).cast<std::string>());
}

// Checked before the records are converted (operations/checks.h), as the batch tool's options.
float finiteNonNegative(float value, const char* what) {
    try {
        operations::checkFactor(value, what);
    } catch (const operations::Refusal& refusal) {
        throwRefusal(refusal);
    }
    return value;
}

float angleArgument(float degrees) {
    try {
        operations::checkAngle(degrees, "max_angle");
    } catch (const operations::Refusal& refusal) {
        throwRefusal(refusal);
    }
    return degrees;
}

py::list transfer(const CModel& source, py::handle records, const CModel& to, bool byPosition,
                  float distance, py::handle maxDistance, float maxAngle, bool fill) {
    MorphTargetList list = recordListArgument(records);
    TransferOptions options;
    options.byPosition = byPosition;
    options.distanceFactor = finiteNonNegative(distance, "distance");
    if (!maxDistance.is_none()) {
        if (!py::isinstance<py::float_>(maxDistance) && !py::isinstance<py::int_>(maxDistance))
            throw py::type_error(
                "max_distance must be a number or None, not " +
                py::str(py::type::of(maxDistance).attr("__name__")).cast<std::string>());
        options.maxDistance = finiteNonNegative(maxDistance.cast<float>(), "max_distance");
    }
    options.maxAngleDegrees = angleArgument(maxAngle);
    options.fill = fill;
    MorphTargetList moved;
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        moved = transferRecords(source, list, to, options, warnings);
    }
    issueWarnings(warnings);
    return recordsToPython(std::move(moved));
}

RetargetSpace spaceArgument(const std::string& space) {
    if (const std::optional<RetargetSpace> chosen = retargetSpaceNamed(space))
        return *chosen;
    throw py::value_error("space must be 'global', 'local' or 'gradient', not " +
                          py::repr(py::str(space)).cast<std::string>());
}

// A PAIRS file's path, or a sequence of (source_vertex, target_vertex) pairs (an (N, 2) array
// too); `where` gets the path.
LandmarkPairs landmarksArgument(py::handle landmarks, std::string& where) {
    if (py::isinstance<py::str>(landmarks) || py::isinstance<py::bytes>(landmarks) ||
        py::hasattr(landmarks, "__fspath__")) {
        where = pathArgument(landmarks);
        return readLandmarkPairsFile(where);
    }
    if (!py::isinstance<py::sequence>(landmarks) && !py::isinstance<py::array>(landmarks))
        throw py::type_error(
            "landmarks must be the path of a PAIRS file or a sequence of (source_vertex, "
            "target_vertex) pairs, not " +
            py::str(py::type::of(landmarks).attr("__name__")).cast<std::string>());
    LandmarkPairs pairs;
    for (py::handle item : landmarks) {
        const std::vector<int32_t> pair = indicesArgument(item, "a landmark pair");
        if (pair.size() != 2)
            throw py::value_error("each landmark pair is (source_vertex, target_vertex); pair " +
                                  std::to_string(pairs.size() + 1) + " has " +
                                  std::to_string(pair.size()) + " numbers");
        pairs.push_back({pair[0], pair[1], 0});
    }
    return pairs;
}

py::list retarget(const CModel& source, py::handle records, const CModel& to,
                  const std::string& space, float radius, bool scale, float distance,
                  bool byPosition, py::handle landmarks) {
    MorphTargetList list = recordListArgument(records);
    RetargetOptions options;
    options.space = spaceArgument(space);
    options.radius = finiteNonNegative(radius, "radius");
    options.scale = scale;
    options.distanceFactor = finiteNonNegative(distance, "distance");
    options.byPosition = byPosition;
    MorphTargetList moved;
    Warnings warnings;
    if (landmarks.is_none()) {
        py::gil_scoped_release unlocked;
        moved = retargetRecords(source, list, to, options, warnings);
    } else {
        std::string where;
        const LandmarkPairs pairs = landmarksArgument(landmarks, where);
        py::gil_scoped_release unlocked;
        moved = retargetAcrossRecords(source, list, to, pairs, where, options, warnings);
    }
    issueWarnings(warnings);
    return recordsToPython(std::move(moved));
}

py::tuple importScene(py::handle path, py::handle mesh) {
    const std::string file = pathArgument(path);
    const std::string meshName = mesh.is_none() ? std::string() : nameFromPython(mesh, "mesh");
    ImportedScene scene;
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        scene = importSceneFileOrFail(file, meshName, warnings);
    }
    issueWarnings(warnings);
    py::list weights;
    for (const MorphTarget& record : scene.records)
        weights.append(record.weight);
    auto model = std::make_shared<CModel>(std::move(scene.model));
    return py::make_tuple(py::cast(model), recordsToPython(std::move(scene.records)), weights);
}

py::list mirror(const CModel& source, py::handle records, const std::string& axis, float distance) {
    MorphTargetList list = recordListArgument(records);
    const Axis chosen = axisArgument(axis);
    finiteNonNegative(distance, "distance");
    MorphTargetList mirrored;
    {
        py::gil_scoped_release unlocked;
        mirrored = mirrorRecords(source, list, chosen, distance);
    }
    return recordsToPython(std::move(mirrored));
}

py::list split(const CModel& source, py::handle records, const std::string& axis, float falloff) {
    MorphTargetList list = recordListArgument(records);
    const Axis chosen = axisArgument(axis);
    finiteNonNegative(falloff, "falloff");
    MorphTargetList parts;
    Warnings warnings;
    {
        py::gil_scoped_release unlocked;
        parts = splitRecords(source, list, chosen, falloff, warnings);
    }
    issueWarnings(warnings);
    return recordsToPython(std::move(parts));
}

MorphTarget combine(const CModel& base, py::handle records, py::handle weights, bool byPosition,
                    float distance, py::handle name) {
    MorphTargetList list = recordListArgument(records);
    std::vector<float> given = weightsArgument(weights);
    const std::string chosen = name.is_none() ? "Mix" : nameFromPython(name, "name");
    Warnings warnings;
    MorphTarget mix;
    {
        py::gil_scoped_release unlocked;
        mix = combineRecords(base, std::move(list), given, byPosition, distance, chosen, warnings);
    }
    issueWarnings(warnings);
    return mix;
}

std::shared_ptr<CModel> wrap(const CModel& source, const CModel& to, py::handle landmarks,
                             int iterations, std::pair<float, float> stiffness,
                             py::handle maxDistance, float maxAngle) {
    std::string where;
    const LandmarkPairs pairs = landmarksArgument(landmarks, where);
    WrapOptions options;
    options.iterations = iterations;
    options.stiffness = {stiffness.first, stiffness.second};
    if (maxDistance.is_none())
        options.maxDistance.reset();
    else if (!py::isinstance<py::float_>(maxDistance) && !py::isinstance<py::int_>(maxDistance))
        throw py::type_error(
            "max_distance must be a number or None, not " +
            py::str(py::type::of(maxDistance).attr("__name__")).cast<std::string>());
    else
        options.maxDistance = finiteNonNegative(maxDistance.cast<float>(), "max_distance");
    options.maxAngleDegrees = angleArgument(maxAngle);
    auto fitted = std::make_shared<CModel>();
    {
        py::gil_scoped_release unlocked;
        wrapMesh(source, to, pairs, where, options, *fitted);
    }
    return fitted;
}

} // namespace

void bindEditing(py::module_& module) {
    module.def(
        "wrap", &wrap, py::arg("source"), py::arg("to"), py::arg("landmarks"),
        py::arg("iterations") = 10, py::arg("stiffness") = std::pair<float, float>{50.0f, 2.0f},
        py::arg("max_distance") = 0.1f, py::arg("max_angle") = 60.0f,
        "wrap(source, to, landmarks, iterations=10, stiffness=(50, 2), max_distance=0.1,\n"
        "     max_angle=60) -> Mesh\n\n"
        "source's topology fitted onto the surface of `to` (another character), as kalvex-cli\n"
        "wrap does: landmarks is the path of a PAIRS file or a sequence of (source_vertex,\n"
        "target_vertex) pairs, 0-based, at least 3. The result is source with the fitted\n"
        "positions (its faces, texture coordinates, groups and materials kept).\n\n"
        "    fitted = kalvex.wrap(base, kalvex.read_obj('scan.obj'), 'pairs.txt')");
    module.def(
        "transfer", &transfer, py::arg("source"), py::arg("records"), py::arg("to"),
        py::arg("by_position") = false, py::arg("distance") = 0.0001f,
        py::arg("max_distance") = py::none(), py::arg("max_angle") = 90.0f, py::arg("fill") = true,
        "transfer(source, records, to, by_position=False, distance=0.0001, max_distance=None,\n"
        "         max_angle=90, fill=True) -> list[MorphTarget]\n\n"
        "The records of source carried onto the mesh `to` (other vertices) by surface, as\n"
        "kalvex-cli transfer does: each vertex of `to` takes the displacement at the closest\n"
        "point of the source faces within max_angle degrees of its normal (and max_distance\n"
        "times source's mean box edge); vertices out of reach are filled in smoothly unless\n"
        "fill is False. The new records go by index on `to`.\n\n"
        "    lod_records = kalvex.transfer(head, records, kalvex.read_obj('head_lod.obj'))");
    module.def(
        "retarget", &retarget, py::arg("source"), py::arg("records"), py::arg("to"),
        py::arg("space") = "local", py::arg("radius") = 0.05f, py::arg("scale") = false,
        py::arg("distance") = 0.0001f, py::arg("by_position") = false,
        py::arg("landmarks") = py::none(),
        "retarget(source, records, to, space='local', radius=0.05, scale=False, distance=0.0001,\n"
        "         by_position=False, landmarks=None) -> list[MorphTarget]\n\n"
        "The records of source (a character's neutral shape) carried onto `to`, another\n"
        "character of the same topology (same vertex count and faces), as kalvex-cli retarget\n"
        "does: 'global' keeps each displacement, 'local' turns it by the rotation of its\n"
        "neighbourhood (radius times source's mean box edge; with scale also by the size ratio),\n"
        "'gradient' is deformation transfer in the target's frame. The new records go by index\n"
        "on `to`. With landmarks (a PAIRS file's path or (source_vertex, target_vertex) pairs)\n"
        "`to` may have another topology: source is wrapped onto it (as kalvex.wrap does), the\n"
        "records retargeted onto the fit and transferred to `to`.\n\n"
        "    hero_records = kalvex.retarget(head, records, kalvex.read_obj('hero.obj'))");
    module.def(
        "mirror", &mirror, py::arg("source"), py::arg("records"), py::arg("axis") = "x",
        py::arg("distance") = 0.0001f,
        "mirror(source, records, axis='x', distance=0.0001) -> list[MorphTarget]\n\n"
        "Each record reflected across the plane axis = 0 of source, as kalvex-cli mirror does;\n"
        "the names swap their side marker (blink_L -> blink_R) or gain '_mirror'.\n\n"
        "    blink_R = kalvex.mirror(head, [blink_L])[0]");
    module.def(
        "split", &split, py::arg("source"), py::arg("records"), py::arg("axis") = "x",
        py::arg("falloff") = 0.1f,
        "split(source, records, axis='x', falloff=0.1) -> list[MorphTarget]\n\n"
        "Each record split into NAME_L (the + side) and NAME_R with a smooth band falloff times\n"
        "source's size along the axis wide, as kalvex-cli split does.\n\n"
        "    smile_L, smile_R = kalvex.split(head, [smile])");
    module.def(
        "combine", &combine, py::arg("base"), py::arg("records"), py::arg("weights") = py::none(),
        py::arg("by_position") = false, py::arg("distance") = 0.0001f, py::arg("name") = py::none(),
        "combine(base, records, weights=None, by_position=False, distance=0.0001, name=None)\n"
        "    -> MorphTarget\n\n"
        "The mix that apply makes of the records at their weights (None: 1) as one new record\n"
        "on base, named name (else \"Mix\"), as kalvex-cli combine does.\n\n"
        "    wide = kalvex.combine(head, [smile, jaw_open], [1.0, 0.3], name='wide')");
    module.def(
        "import_scene", &importScene, py::arg("path"), py::arg("mesh") = py::none(),
        "import_scene(path, mesh=None) -> (Mesh, list[MorphTarget], list[float])\n\n"
        "The first mesh with morph targets of a .gltf, .glb or .fbx file (or the mesh named\n"
        "mesh) with its targets as records by index and their default weights, as\n"
        "kalvex-cli import SCENE -o SCENE.obj reads it: the mesh and the records' source are\n"
        "named after the scene (head.glb: head.obj), and so is the material library that\n"
        "write_obj writes beside the OBJ (head.mtl).\n\n"
        "    head, records, weights = kalvex.import_scene('head.glb')");
}

} // namespace kalvex::python
