/*
 * Reads one model of an FBX file into a SceneMesh. The file is parsed into a tree, a Document
 * indexes its objects, connections and property templates, a model is chosen by name or for having
 * shapes, and a MeshReader fills in materials, polygons and blend shapes, in that order because
 * faces are checked against the materials read. The Document keeps pointers into the tree and the
 * reader keeps references to the Document, so the tree has to outlive both. Positions, normals and
 * displacements go through the chosen model's own transform; those of its parent models are not
 * included. Errors end the reading with a message, lesser findings are gathered as warnings.
 */
#include "exchange/detail/fbx_import.h"

#include "base/parallel_for.h"
#include "exchange/detail/fbx_tree.h"
#include "exchange/detail/scene_transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>

namespace kalvex {
namespace {

using Matrix = SceneMatrix;
constexpr Matrix kIdentity = kIdentityMatrix;

// Multiplies in the order written, so the last factor is the first to act on a point.
Matrix product(std::initializer_list<Matrix> factors) {
    Matrix out = kIdentity;
    for (const Matrix& m : factors)
        out = multiply(out, m);
    return out;
}

using Triple = std::array<double, 3>;

// With `sign` -1 it is the inverse move, which takes a pivot back out. Elements 12 to 14 are the
// fourth column.
Matrix translation(const Triple& t, double sign = 1.0) {
    Matrix m = kIdentity;
    for (int i = 0; i < 3; ++i)
        m[12 + i] = sign * t[static_cast<size_t>(i)];
    return m;
}

Matrix scaling(const Triple& s) {
    Matrix m = kIdentity;
    // The steps of 5 are the diagonal: elements 0, 5 and 10.
    for (int i = 0; i < 3; ++i)
        m[static_cast<size_t>(i * 5)] = s[static_cast<size_t>(i)];
    return m;
}

Matrix axisRotation(int axis, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    Matrix m = kIdentity;
    // `u` and `v` are the other two axes in cyclic order, which makes a positive angle turn u
    // towards v. For axis 2 they are 0 and 1, so 90 degrees take (1, 0, 0) to (0, 1, 0).
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    m[static_cast<size_t>(u * 4 + u)] = c;
    m[static_cast<size_t>(v * 4 + v)] = c;
    m[static_cast<size_t>(u * 4 + v)] = s;
    m[static_cast<size_t>(v * 4 + u)] = -s;
    return m;
}

// A number the file stores as a double, as an integer when it is one that fits; anything else
// (NaN, 1e300) as -1, which no index or enumeration takes. A plain cast of those is undefined.
int64_t storedInteger(double value) {
    // The bounds lie a little inside the range of int64_t, about 9.22e18, and NaN fails both
    // comparisons. A fraction is cut off: 2.7 gives 2.
    return value >= -9.0e18 && value <= 9.0e18 ? static_cast<int64_t>(value) : -1;
}

// A stored index for a message: as an integer when it fits one, else as the file gives it.
std::string shownIndex(double value) {
    if (value >= -9.0e18 && value <= 9.0e18)
        return std::to_string(static_cast<int64_t>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// FBX's rotation orders: 0 XYZ (X turns first), 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX.
Matrix eulerRotation(const Triple& degrees, int64_t order) {
    static constexpr int kFirstToLast[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0},
                                               {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    // An order outside the table, including the -1 of storedInteger, is read as XYZ.
    const int* axes = kFirstToLast[order >= 0 && order < 6 ? order : 0];
    Matrix m = kIdentity;
    // Each further rotation is multiplied from the left and so acts after the ones before. The
    // angle is looked up by axis and not by turn: order 2 takes degrees[1], then degrees[2], then
    // degrees[0].
    for (int k = 0; k < 3; ++k)
        m = multiply(axisRotation(axes[k], degrees[static_cast<size_t>(axes[k])]), m);
    return m;
}

// For a pure rotation the transpose is the inverse. The translation part is not carried over.
Matrix transposed3(const Matrix& m) {
    Matrix out = kIdentity;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[static_cast<size_t>(c * 4 + r)] = m[static_cast<size_t>(r * 4 + c)];
    return out;
}

Vector3 apply(const Matrix& m, double x, double y, double z, double w) {
    return transformed(m, x, y, z, w);
}

// The node pointer refers into the FbxTree, so an object is valid as long as the tree is.
struct FbxObject {
    int64_t id = 0;
    std::string type; // the node's name: Model, Geometry, Material, Deformer, ...
    std::string name; // without the class part
    std::string kind; // the class: Mesh, Shape, BlendShape, BlendShapeChannel, ...
    const FbxNode* node = nullptr;
};

// "Class::Name" in ASCII files, "Name\0\1Class" in binary ones.
std::string objectName(const std::string& stored, bool binary) {
    if (binary) {
        // The length 2 is needed because the mark begins with a NUL, which would otherwise end the
        // view at once.
        const size_t mark = stored.find(std::string_view("\0\1", 2));
        return mark == std::string::npos ? stored : stored.substr(0, mark);
    }
    // Splits at the first "::", so a name may hold further ones: "Model::a::b" gives "a::b".
    const size_t mark = stored.find("::");
    return mark == std::string::npos ? stored : stored.substr(mark + 2);
}

// Answers questions about objects by id and about what is connected to what. index() has to run
// once before the others; after it nothing is added, so the pointers into objects_order_ that the
// methods give out stay valid.
class Document {
public:
    Document(const FbxTree& tree, const std::string& where) : tree_(tree), where_(where) {}

    FileResult index() {
        if (const FbxNode* objects = tree_.root.child("Objects"))
            for (const FbxNode& node : objects->children) {
                // An object without an integer id cannot be named by a connection as these are
                // read here, and is passed over.
                if (node.properties.empty() ||
                    node.properties[0].kind != FbxProperty::Kind::Integer)
                    continue;
                FbxObject object;
                object.id = node.properties[0].integer;
                object.type = node.name;
                if (node.properties.size() > 1)
                    object.name = objectName(node.properties[1].text, tree_.binary);
                if (node.properties.size() > 2)
                    object.kind = node.properties[2].text;
                object.node = &node;
                // The map takes the position the object is about to get. When an id occurs twice,
                // the first object keeps it and the later one is dropped from both containers.
                if (objects_.emplace(object.id, objects_order_.size()).second)
                    objects_order_.push_back(object);
            }
        if (const FbxNode* connections = tree_.root.child("Connections"))
            for (const FbxNode& c : connections->children) {
                // Only links from object to object are followed. Those to a property of an object
                // carry another mark and are ignored.
                if (c.name != "C" || c.properties.size() < 3 || c.properties[0].text != "OO")
                    continue;
                const int64_t child = c.properties[1].integer, parent = c.properties[2].integer;
                // A connection written twice is one.
                if (seen_.insert({child, parent}).second) {
                    // Both directions are kept in file order, which later decides the order of
                    // materials, channels and shapes.
                    children_[parent].push_back(child);
                    parents_[child].push_back(parent);
                }
            }
        // Defaults are kept per object type, for properties an object does not write itself. A
        // type defined twice ends up with its later template.
        if (const FbxNode* definitions = tree_.root.child("Definitions"))
            for (const FbxNode& type : definitions->children)
                if (type.name == "ObjectType" && !type.properties.empty())
                    if (const FbxNode* tmpl = type.child("PropertyTemplate"))
                        if (const FbxNode* p70 = tmpl->child("Properties70"))
                            templates_[type.properties[0].text] = p70;
        return FileResult::success();
    }

    // Null for an id that no object carries, which a connection may well name.
    const FbxObject* object(int64_t id) const {
        auto found = objects_.find(id);
        return found == objects_.end() ? nullptr : &objects_order_[found->second];
    }

    // The objects connected below `parent` of this type (and class, unless empty), in order.
    std::vector<const FbxObject*> below(int64_t parent, std::string_view type,
                                        std::string_view kind = {}) const {
        std::vector<const FbxObject*> out;
        auto found = children_.find(parent);
        if (found == children_.end())
            return out;
        // Ids without an object, and objects of another type or class, are left out without a
        // message.
        for (int64_t id : found->second)
            if (const FbxObject* o = object(id);
                o && o->type == type && (kind.empty() || o->kind == kind))
                out.push_back(o);
        return out;
    }

    // The models with a mesh geometry, parents before children in connection order from the
    // root, then any the root does not reach; a model that is its own ancestor is refused.
    FileResult meshModels(std::vector<const FbxObject*>& out) const {
        // Parents are checked for all models before the walk, also for those the root does not
        // reach, so that a ring ends in an error and not in a partial list.
        for (const FbxObject& o : objects_order_)
            if (o.type == "Model")
                if (FileResult checked = checkParents(o); !checked)
                    return checked;
        std::set<int64_t> visited;
        // 0 is the id by which connections name the scene root.
        walk(0, visited, out, 0);
        // What the walk did not visit follows in the order of the file: models without a link to
        // the root, and those below its depth limit.
        for (const FbxObject& o : objects_order_)
            if (o.type == "Model" && !visited.count(o.id)) {
                visited.insert(o.id);
                if (geometryOf(o))
                    out.push_back(&o);
            }
        return FileResult::success();
    }

    // If several mesh geometries are connected, the first counts. meshModels() lists only models
    // for which this is not null, so those who take a model from that list need not test again.
    const FbxObject* geometryOf(const FbxObject& model) const {
        const auto geometries = below(model.id, "Geometry", "Mesh");
        return geometries.empty() ? nullptr : geometries.front();
    }

    // The value of property `name` of an object's Properties70, else of its type's template.
    const FbxNode* property(const FbxObject& o, std::string_view name) const {
        // The object's own entry goes before the template even when it holds too few values;
        // triple() and number() then give their fallback.
        if (const FbxNode* own = o.node->child("Properties70"))
            if (const FbxNode* p = findProperty(*own, name))
                return p;
        auto tmpl = templates_.find(o.type);
        return tmpl == templates_.end() ? nullptr : findProperty(*tmpl->second, name);
    }

    Triple triple(const FbxObject& o, std::string_view name, const Triple& fallback) const {
        const FbxNode* p = property(o, name);
        // The first four properties of a P entry are its name and descriptions and the values
        // start at index 4, so three numbers need seven properties and a single one needs five.
        if (!p || p->properties.size() < 7)
            return fallback;
        return {p->properties[4].number, p->properties[5].number, p->properties[6].number};
    }

    double number(const FbxObject& o, std::string_view name, double fallback) const {
        const FbxNode* p = property(o, name);
        return p && p->properties.size() >= 5 ? p->properties[4].number : fallback;
    }

    bool binary() const { return tree_.binary; }

private:
    static const FbxNode* findProperty(const FbxNode& p70, std::string_view name) {
        for (const FbxNode& p : p70.children)
            if (p.name == "P" && !p.properties.empty() && p.properties[0].text == name)
                return &p;
        return nullptr;
    }

    FileResult checkParents(const FbxObject& model) const {
        // Climbs from the model through the first parent that is itself a model and remembers the
        // ids passed. With A below B and B below A the chain grows from A to A, B, and the second
        // A cannot be inserted, which is the cycle.
        std::set<int64_t> chain{model.id};
        for (int64_t at = model.id;;) {
            auto up = parents_.find(at);
            const FbxObject* parent = nullptr;
            if (up != parents_.end())
                for (int64_t id : up->second)
                    if (const FbxObject* o = object(id); o && o->type == "Model") {
                        parent = o;
                        break;
                    }
            if (!parent)
                return FileResult::success();
            if (!chain.insert(parent->id).second)
                return FileResult::failure(where_ + ": model " + model.name +
                                           " is among its own parents (the model tree has a "
                                           "cycle)");
            at = parent->id;
        }
    }

    void walk(int64_t parent, std::set<int64_t>& visited, std::vector<const FbxObject*>& out,
              int depth) const {
        // Bounds the recursion. Models further down stay unvisited and are added by meshModels()
        // afterwards.
        if (depth > kMaxFbxDepth)
            return;
        for (const FbxObject* model : below(parent, "Model")) {
            // A model connected at several places is listed once, where it is met first.
            if (!visited.insert(model->id).second)
                continue;
            if (geometryOf(*model))
                out.push_back(model);
            walk(model->id, visited, out, depth + 1);
        }
    }

    const FbxTree& tree_;
    const std::string& where_;
    // The objects in file order; objects_ maps an id to the position in here.
    std::vector<FbxObject> objects_order_;
    std::unordered_map<int64_t, size_t> objects_;
    std::set<std::pair<int64_t, int64_t>> seen_;
    std::unordered_map<int64_t, std::vector<int64_t>> children_, parents_;
    std::map<std::string, const FbxNode*, std::less<>> templates_;
};

// The model's own transform with the geometric transform after it.
Matrix modelTransform(const Document& doc, const FbxObject& model) {
    const Triple zero{0, 0, 0}, one{1, 1, 1};
    // Applies to "Lcl Rotation" alone; the other rotations below are built in XYZ order.
    const int64_t order = storedInteger(doc.number(model, "RotationOrder", 0));
    const Triple rotationPivot = doc.triple(model, "RotationPivot", zero);
    const Triple scalingPivot = doc.triple(model, "ScalingPivot", zero);
    // Read from the right: the point is scaled about the scaling pivot, then turned about the
    // rotation pivot, then moved. With a scaling pivot at x = 1 and a scale of 2, x = 3 becomes 2,
    // then 4, then 5. A property that is absent leaves its factor the identity.
    const Matrix local =
        product({translation(doc.triple(model, "Lcl Translation", zero)),
                 translation(doc.triple(model, "RotationOffset", zero)), translation(rotationPivot),
                 eulerRotation(doc.triple(model, "PreRotation", zero), 0),
                 eulerRotation(doc.triple(model, "Lcl Rotation", zero), order),
                 transposed3(eulerRotation(doc.triple(model, "PostRotation", zero), 0)),
                 translation(rotationPivot, -1),
                 translation(doc.triple(model, "ScalingOffset", zero)), translation(scalingPivot),
                 scaling(doc.triple(model, "Lcl Scaling", one)), translation(scalingPivot, -1)});
    // Acts on the points before the model's own transform does.
    const Matrix geometric =
        product({translation(doc.triple(model, "GeometricTranslation", zero)),
                 eulerRotation(doc.triple(model, "GeometricRotation", zero), 0),
                 scaling(doc.triple(model, "GeometricScaling", one))});
    return multiply(local, geometric);
}

// An absent child and one without properties both give an empty string, which mappingOf() turns
// into Unknown.
std::string textOf(const FbxNode& node, std::string_view child) {
    const FbxNode* c = node.child(child);
    return c && !c->properties.empty() ? c->properties[0].text : std::string();
}

// How a layer's elements are found: by corner (ByPolygonVertex), by control point (ByVertice,
// ByVertex), by polygon (ByPolygon), one for all (AllSame), or not at all (any other mapping).
enum class Mapping { Corner, Point, Polygon, Same, Unknown };

Mapping mappingOf(const std::string& name) {
    if (name == "ByPolygonVertex")
        return Mapping::Corner;
    if (name == "ByVertice" || name == "ByVertex")
        return Mapping::Point;
    if (name == "ByPolygon")
        return Mapping::Polygon;
    if (name == "AllSame")
        return Mapping::Same;
    return Mapping::Unknown;
}

// One layer element (normals, texture coordinates, materials): where its values come from.
struct Layer {
    // Points into the tree. Null means that the geometry has no such element.
    const std::vector<double>* values = nullptr;
    const std::vector<double>* indices = nullptr; // IndexToDirect
    Mapping mapping = Mapping::Unknown;
    int components = 3;
};

Layer layerOf(const FbxNode& geometry, std::string_view element, std::string_view valuesName,
              std::string_view indexName, int components) {
    Layer layer;
    const FbxNode* node = geometry.child(element);
    if (!node)
        return layer;
    layer.values = node->array(valuesName);
    const std::string reference = textOf(*node, "ReferenceInformationType");
    // Both spellings mean that the values are reached through an index array. With any other
    // reference they are addressed directly.
    if (reference == "IndexToDirect" || reference == "Index")
        layer.indices = node->array(indexName);
    layer.mapping = mappingOf(textOf(*node, "MappingInformationType"));
    layer.components = components;
    return layer;
}

// Fills one SceneMesh, for a single call of read(). When a step fails, result_ holds the message
// and `out` is left partly filled.
class MeshReader {
public:
    MeshReader(const Document& doc, const FbxObject& model, const FbxObject& geometry,
               const std::string& where, SceneMesh& out, FileResult& result)
        : doc_(doc), model_(model), geometry_(geometry), where_(where), out_(out), result_(result) {
    }

    bool read() {
        out_.name = model_.name;
        // The transforms and the number of control points are set before the steps below, which
        // all rely on them.
        transform_ = modelTransform(doc_, model_);
        normalTransform_ = normalMatrix(transform_);
        const FbxNode& g = *geometry_.node;
        const std::vector<double>* points = g.array("Vertices");
        const std::vector<double>* polygons = g.array("PolygonVertexIndex");
        if (!points || !polygons || points->size() % 3 != 0)
            return fail("the mesh of model " + model_.name +
                        " has no vertices or polygons the reader can use");
        controlPoints_ = points->size() / 3;
        // The points of the corners are stored as 32-bit numbers in SceneMesh::pointOf.
        if (controlPoints_ > std::numeric_limits<uint32_t>::max())
            return fail("the mesh is too large");
        readMaterials();
        if (!readPolygons(*polygons))
            return false;
        return readBlendShapes() && readGeometryShapes();
    }

private:
    // Replaces the result, with any warnings gathered so far, and gives false so that a caller can
    // return the call itself.
    bool fail(const std::string& message) {
        result_ = FileResult::failure(where_ + ": " + message);
        return false;
    }

    void readMaterials() {
        // The order of the connections is the numbering by which the material layer refers to
        // them, so a material must not be left out here.
        for (const FbxObject* material : doc_.below(model_.id, "Material")) {
            SceneMaterial scene;
            scene.name = material->name;
            // The fallback of -1 marks an absent "DiffuseColor". Then "Diffuse" is tried, and a
            // light grey is taken if that is absent too.
            Triple colour = doc_.triple(*material, "DiffuseColor", {-1, 0, 0});
            if (colour[0] < 0)
                colour = doc_.triple(*material, "Diffuse", {0.8, 0.8, 0.8});
            for (size_t c = 0; c < 3; ++c)
                scene.diffuse[c] = narrowed(colour[c]);
            scene.diffuse[3] = narrowed(doc_.number(*material, "Opacity", 1.0));
            out_.materials.push_back(scene);
        }
    }

    // The element of `layer` for a corner; false when the layer does not hold it.
    static bool element(const Layer& layer, size_t corner, size_t point, size_t polygon,
                        size_t& index) {
        // For the one value of AllSame the position stays 0.
        size_t at = 0;
        switch (layer.mapping) {
        case Mapping::Corner:
            at = corner;
            break;
        case Mapping::Point:
            at = point;
            break;
        case Mapping::Polygon:
            at = polygon;
            break;
        case Mapping::Same:
            break;
        case Mapping::Unknown:
            return false;
        }
        // With an index array the position found so far selects an index, and that selects the
        // value. By corner, corner 5 with index 2 there gives element 2.
        if (layer.indices) {
            if (at >= layer.indices->size())
                return false;
            const double i = (*layer.indices)[at];
            // Written so that NaN is refused along with negative numbers, before the cast, which
            // would be undefined for them.
            if (!(i >= 0) || i >= double(std::numeric_limits<uint32_t>::max()))
                return false;
            at = static_cast<size_t>(i);
        }
        index = at;
        // Counts whole elements: 7 numbers of 2 components make 3, and the odd one at the end
        // cannot be reached.
        return layer.values && at < layer.values->size() / static_cast<size_t>(layer.components);
    }

    bool readPolygons(const std::vector<double>& polygons) {
        const FbxNode& g = *geometry_.node;
        const std::vector<double>& points = *g.array("Vertices");
        const Layer normals = layerOf(g, "LayerElementNormal", "Normals", "NormalsIndex", 3);
        const Layer uvs = layerOf(g, "LayerElementUV", "UV", "UVIndex", 2);
        Layer materials = layerOf(g, "LayerElementMaterial", "Materials", "", 1);
        materials.indices = nullptr; // the values are the indices
        const bool hasNormals = normals.values != nullptr;
        const bool hasUvs = uvs.values != nullptr;
        out_.positions.resize(controlPoints_);
        // The array has its full size already and each range writes its own entries, so the ranges
        // do not get in each other's way.
        forEachRange(controlPoints_, size_t{1} << 15, [&](size_t begin, size_t end) {
            for (size_t p = begin; p < end; ++p)
                out_.positions[p] =
                    apply(transform_, points[3 * p], points[3 * p + 1], points[3 * p + 2], 1);
        });
        // An upper bound, since corners of skipped points and lines are not stored.
        out_.corners.reserve(polygons.size());
        out_.pointOf.reserve(polygons.size());
        // The element of each corner, found in order (a missing one fails there); the values
        // are computed afterwards in parallel.
        std::vector<size_t> normalAt, uvAt;
        if (hasNormals)
            normalAt.reserve(polygons.size());
        if (hasUvs)
            uvAt.reserve(polygons.size());
        SceneFace face;
        size_t polygon = 0;
        std::vector<size_t> corners; // control points of the polygon being read
        for (size_t corner = 0; corner < polygons.size(); ++corner) {
            const double stored = polygons[corner];
            const bool last = stored < 0;
            // The last corner of a polygon is stored as minus its index minus one, which also lets
            // index 0 be marked. 0, 1, -3 is the triangle 0, 1, 2.
            const double point = last ? -stored - 1 : stored;
            // Refused before the cast to an index. The form of the first test catches NaN as well.
            if (!(point >= 0) || point >= double(controlPoints_))
                return fail("a polygon of the mesh of model " + model_.name + " uses vertex " +
                            shownIndex(point) + " of " + std::to_string(controlPoints_));
            corners.push_back(static_cast<size_t>(point));
            // At the end of the array the polygon is closed even when its last corner carries no
            // mark.
            if (!last && corner + 1 < polygons.size())
                continue;
            if (corners.size() < 3) {
                ++out_.skippedFaces;
            } else {
                // Keeps the number of file vertices within int32_t over the whole mesh.
                if (out_.pointOf.size() + corners.size() >
                    static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                    return fail("the mesh is too large");
                face.first = out_.corners.size();
                face.count = static_cast<uint32_t>(corners.size());
                // The place of the polygon's first corner in the file, not among the stored ones:
                // layers by corner count skipped polygons too. A triangle ending at corner 5
                // starts at 5 + 1 - 3 = 3.
                const size_t first = corner + 1 - corners.size();
                for (size_t k = 0; k < corners.size(); ++k) {
                    const size_t p = corners[k];
                    // Every corner kept becomes a file vertex of its own, numbered in order, and
                    // pointOf leads back to the control point it shares with others.
                    out_.corners.push_back(static_cast<uint32_t>(out_.pointOf.size()));
                    out_.pointOf.push_back(static_cast<uint32_t>(p));
                    size_t at = 0;
                    if (hasNormals) {
                        // A normal or texture coordinate that cannot be found fails the mesh, as
                        // these arrays need one entry per file vertex. A material that cannot be
                        // found merely leaves the face without one.
                        if (!element(normals, first + k, p, polygon, at))
                            return fail("the normals of the mesh of model " + model_.name +
                                        " hold fewer values than their mapping needs");
                        normalAt.push_back(at);
                    }
                    if (hasUvs) {
                        if (!element(uvs, first + k, p, polygon, at))
                            return fail("the texture coordinates of the mesh of model " +
                                        model_.name +
                                        " hold fewer values than their mapping "
                                        "needs");
                        uvAt.push_back(at);
                    }
                }
                face.material = -1;
                size_t m = 0;
                // A face has one material, so its first corner stands for it when the layer goes
                // by corner or point. A slot beyond the connected materials leaves -1. Without a
                // material layer the first material, if there is one, covers the face.
                if (materials.values && element(materials, first, corners[0], polygon, m)) {
                    const double slot = (*materials.values)[m];
                    if (slot >= 0 && slot < double(out_.materials.size()))
                        face.material = static_cast<int32_t>(slot);
                } else if (!materials.values && !out_.materials.empty()) {
                    face.material = 0;
                }
                out_.faces.push_back(face);
            }
            corners.clear();
            // Counts skipped polygons too, because layers by polygon are numbered over all
            // polygons in the file.
            ++polygon;
        }
        if (hasNormals) {
            const std::vector<double>& n = *normals.values;
            out_.normals.resize(normalAt.size());
            // element() has checked that the whole value lies inside the array, so no range test
            // is needed here. The normal matrix does not keep lengths, hence the scaling to unit
            // length; a zero normal stays zero.
            forEachRange(normalAt.size(), size_t{1} << 15, [&](size_t begin, size_t end) {
                for (size_t k = begin; k < end; ++k) {
                    const size_t at = normalAt[k];
                    out_.normals[k] = unitOrAsIs(
                        apply(normalTransform_, n[3 * at], n[3 * at + 1], n[3 * at + 2], 0));
                }
            });
        }
        if (hasUvs) {
            const std::vector<double>& uv = *uvs.values;
            out_.texCoords.resize(uvAt.size());
            // V is taken over as stored, without a flip.
            forEachRange(uvAt.size(), size_t{1} << 15, [&](size_t begin, size_t end) {
                for (size_t k = begin; k < end; ++k)
                    out_.texCoords[k] = {narrowed(uv[2 * uvAt[k]]), narrowed(uv[2 * uvAt[k] + 1]),
                                         0.0f};
            });
        }
        return true;
    }

    // Offsets per control point from a shape's Indexes and Vertices, as one target.
    bool addShape(const FbxNode& shape, const std::string& name, const std::string& label,
                  float weight) {
        const std::vector<double>* indexes = shape.array("Indexes");
        const std::vector<double>* offsets = shape.array("Vertices");
        const size_t count = indexes ? indexes->size() : 0;
        // A shape without both arrays is accepted and moves nothing. One array without the other,
        // or a number of offsets other than three per index, is refused.
        if ((indexes == nullptr) != (offsets == nullptr) ||
            (offsets && offsets->size() != 3 * count))
            return fail(label + " holds " + std::to_string(offsets ? offsets->size() / 3 : 0) +
                        " offsets for " + std::to_string(count) + " vertices");
        // Starts out as zeros, so control points the shape does not list stay where they are.
        std::vector<Vector3> byPoint(controlPoints_);
        for (size_t k = 0; k < count; ++k) {
            const double point = (*indexes)[k];
            if (!(point >= 0) || point >= double(controlPoints_))
                return fail(label + " moves vertex " + shownIndex(point) + " of " +
                            std::to_string(controlPoints_));
            // Offsets are directions, so w = 0 keeps the model's translation out of them. If a
            // point is listed twice, its later offset stands.
            byPoint[static_cast<size_t>(point)] = apply(
                transform_, (*offsets)[3 * k], (*offsets)[3 * k + 1], (*offsets)[3 * k + 2], 0);
        }
        SceneTarget target;
        target.name = name;
        target.weight = weight;
        target.displacement = std::move(byPoint);
        out_.targets.push_back(std::move(target));
        return true;
    }

    bool readBlendShapes() {
        // Goes down from the geometry to its deformers, their channels and the channels' shapes.
        // One channel gives one target.
        for (const FbxObject* blend : doc_.below(geometry_.id, "Deformer", "BlendShape"))
            for (const FbxObject* channel :
                 doc_.below(blend->id, "Deformer", "BlendShapeChannel")) {
                const std::vector<const FbxObject*> shapes =
                    doc_.below(channel->id, "Geometry", "Shape");
                const std::string label =
                    channel->name.empty()
                        ? "blend-shape channel " + std::to_string(out_.targets.size() + 1)
                        : "blend-shape channel " + channel->name;
                if (shapes.empty()) {
                    result_.warnings.push_back(where_ + ": " + label +
                                               " has no shape; it moves nothing");
                    // A target of zeros keeps the channel's place, so that the targets stay in
                    // step with the channels of the file.
                    SceneTarget empty;
                    empty.name = channel->name;
                    empty.displacement.resize(controlPoints_);
                    out_.targets.push_back(std::move(empty));
                    continue;
                }
                const size_t chosen = fullShape(*channel, shapes.size(), label);
                // The file gives the weight in percent: 50 becomes 0.5.
                if (!addShape(*shapes[chosen]->node, channel->name,
                              "shape " + shapes[chosen]->name + " of " + label,
                              narrowed(percent(*channel) / 100.0)))
                    return false;
            }
        return true;
    }

    double percent(const FbxObject& channel) const {
        const FbxNode* own = channel.node->child("DeformPercent");
        if (own && !own->properties.empty())
            return own->properties[0].number;
        return doc_.number(channel, "DeformPercent", 0.0); // some tools write it as a P
    }

    // The shape at full weight 100, else the one of the highest full weight; a warning when the
    // channel has in-betweens.
    size_t fullShape(const FbxObject& channel, size_t shapes, const std::string& label) {
        const std::vector<double>* weights = channel.node->array("FullWeights");
        // One shape needs no choice and no warning, whatever its full weight.
        if (shapes == 1)
            return 0;
        // Without a full weight for each shape the last one is taken, and the warning then gives
        // its weight as 100.
        size_t chosen = shapes - 1;
        std::string listed;
        if (weights && weights->size() >= shapes) {
            chosen = 0;
            for (size_t k = 0; k < shapes; ++k) {
                const double w = (*weights)[k];
                // Takes the weight nearest to 100, and of two equally near the earlier. 50 and 100
                // give the second shape; 60 and 200 give the first, being 40 away and not 100.
                if (std::fabs(w - 100.0) < std::fabs((*weights)[chosen] - 100.0))
                    chosen = k;
                char text[32];
                std::snprintf(text, sizeof text, "%g", w);
                listed += (listed.empty() ? "" : ", ") + std::string(text);
            }
        }
        char at[32];
        std::snprintf(at, sizeof at, "%g",
                      weights && weights->size() >= shapes ? (*weights)[chosen] : 100.0);
        result_.warnings.push_back(where_ + ": " + label + " has in-between shapes" +
                                   (listed.empty() ? "" : " (full weights " + listed + ")") +
                                   "; only its shape at full weight " + at + " is read");
        return chosen;
    }

    // FBX 2011 keeps shapes inside the Geometry: "Shape: "Name" { Indexes, Vertices, Normals }".
    bool readGeometryShapes() {
        // These targets follow those of the channels. They have no stored weight here and get 0.
        for (const FbxNode& child : geometry_.node->children) {
            if (child.name != "Shape")
                continue;
            const std::string name = child.properties.empty()
                                         ? std::string()
                                         : objectName(child.properties[0].text, doc_.binary());
            if (!addShape(child, name, "shape " + name + " of the mesh of model " + model_.name, 0))
                return false;
        }
        return true;
    }

    const Document& doc_;
    const FbxObject& model_;
    const FbxObject& geometry_;
    const std::string& where_;
    SceneMesh& out_;
    FileResult& result_;
    Matrix transform_ = kIdentity;
    Matrix normalTransform_ = kIdentity;
    size_t controlPoints_ = 0;
};

// Looks in both places where MeshReader finds shapes, so a mesh preferred for its shapes also
// yields targets.
bool hasShapes(const Document& doc, const FbxObject& model) {
    const FbxObject* geometry = doc.geometryOf(model);
    if (!geometry)
        return false;
    if (!doc.below(geometry->id, "Deformer", "BlendShape").empty())
        return true;
    return geometry->node->child("Shape") != nullptr;
}

// Lists the names a user can choose from, for the message about a name that was not found.
std::string modelNames(const std::vector<const FbxObject*>& models) {
    std::string names;
    for (const FbxObject* model : models)
        names += (names.empty() ? "\"" : ", \"") + model->name + "\"";
    return "models with a mesh: " + (names.empty() ? std::string("none") : names);
}

} // namespace

FileResult readFbxMesh(std::string_view bytes, const std::string& where,
                       const std::string& meshName, SceneMesh& out, std::string* owner) {
    FbxTree tree;
    if (FileResult read = readFbxTree(bytes, where, tree); !read)
        return read;
    // Swapping with an empty string gives the memory back, which clear() need not do. `bytes` may
    // view that string, so it must not be read from here on.
    if (owner)
        std::string().swap(*owner); // the tree holds what is needed of them
    // 6100 is shown as 6.1: 6100 / 1000 is 6, and 6100 / 100 % 10 is 1. A version of 0 is let
    // through.
    if (tree.version != 0 && tree.version < 7000)
        return FileResult::failure(where + ": the file is FBX " +
                                   std::to_string(tree.version / 1000) + "." +
                                   std::to_string(tree.version / 100 % 10) +
                                   ", which is not read (only FBX 7 files are); export it as "
                                   "FBX 7.4 or later");
    if (!tree.root.child("Objects"))
        return FileResult::failure(where + ": not a readable FBX file: it has no Objects");
    Document doc(tree, where);
    if (FileResult indexed = doc.index(); !indexed)
        return indexed;
    std::vector<const FbxObject*> models;
    if (FileResult listed = doc.meshModels(models); !listed)
        return listed;
    const FbxObject* chosen = nullptr;
    // Without a name the first model with shapes is wanted. With one, either the model or its
    // geometry may bear it, and the first match in the order of meshModels() wins.
    for (const FbxObject* model : models)
        if (meshName.empty()
                ? hasShapes(doc, *model)
                : model->name == meshName || doc.geometryOf(*model)->name == meshName) {
            chosen = model;
            break;
        }
    // No model has shapes, so the first with a mesh is taken. A name that was asked for but not
    // found is not replaced in this way.
    if (!chosen && meshName.empty() && !models.empty())
        chosen = models.front();
    if (!chosen)
        return FileResult::failure(meshName.empty()
                                       ? where + ": the file holds no mesh"
                                       : where + ": the file holds no mesh or model named \"" +
                                             meshName + "\" (" + modelNames(models) + ")");
    // The reader writes its warnings into this result, or replaces it with the failure that is
    // returned below.
    FileResult result = FileResult::success();
    MeshReader reader(doc, *chosen, *doc.geometryOf(*chosen), where, out, result);
    if (!reader.read())
        return result;
    // Also reached when the file has polygons but they are all points and lines.
    if (out.faces.empty())
        return FileResult::failure(where + ": model " + out.name + " has no polygons");
    if (out.skippedFaces > 0)
        result.warnings.push_back(where + ": model " + out.name + ": " +
                                  std::to_string(out.skippedFaces) +
                                  " points and lines are skipped");
    return result;
}

} // namespace kalvex
