// Writes the compressed glTF fixtures of the import tests (Debian's Blender has no Draco library,
// so its exporter cannot write them here): one small mesh with normals, texture coordinates and
// three morph targets ("raise" moves two vertices, "rest" is zero at rest, "slide" moves one),
// stored four ways:
//
//   compressed_plain.gltf    uncompressed, the reference
//   draco_sequential.gltf    KHR_draco_mesh_compression, sequential (the vertex order kept, as
//                            files with morph targets need), the targets uncompressed
//   draco_edgebreaker.gltf   the same geometry without targets, edgebreaker (vertices reordered)
//   meshopt.gltf             EXT_meshopt_compression: attributes and targets in ATTRIBUTES mode
//                            ("slide" through the exponential filter), indices in TRIANGLES mode,
//                            a fallback buffer without data
//
// Usage: make_compressed_gltf FOLDER
#include <array>
#include <cstdint>
#include <cstring>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>
#include <fstream>
#include <iostream>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using Vec3 = std::array<float, 3>;

// Four per side gives 16 vertices, 9 squares, 18 triangles and 54 indices. The targets in makeGrid
// use fixed vertex numbers up to 15, so a smaller side would put them out of range.
constexpr int kSide = 4; // vertices per side of the grid

// Positions, normals, texture coordinates and each target run parallel: entry i belongs to vertex
// i. The writers take the vertex count from positions and read the other lists to that length.
struct Grid {
    std::vector<Vec3> positions, normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<uint32_t> indices;
    std::vector<std::pair<std::string, std::vector<Vec3>>> targets;
};

Grid makeGrid() {
    Grid grid;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The height is (x * y) % 3 eighths, which keeps the grid from being flat: x = 1, y =
            // 2 gives 0.25, x = 3, y = 1 gives 0. These coordinates are exact in a float.
            grid.positions.push_back({x * 0.5f, y * 0.5f, (x * y) % 3 * 0.125f});
            grid.normals.push_back({0, 0, 1});
            // The cast keeps the division from being done in integers, which would give 0
            // everywhere but at the last row or column.
            grid.uvs.push_back({x / float(kSide - 1), y / float(kSide - 1)});
        }
    // Stops one short of the last row and column, so that v + kSide + 1 stays in range. The last
    // square starts at v = 10 and uses vertices 10, 11, 15 and 14.
    for (uint32_t y = 0; y + 1 < kSide; ++y)
        for (uint32_t x = 0; x + 1 < kSide; ++x) {
            const uint32_t v = y * kSide + x;
            // Two triangles that share the diagonal from v to v + kSide + 1, both counterclockwise
            // seen from +z, the side the normals point to. For v = 0 they are 0, 1, 5 and 0, 5, 4.
            grid.indices.insert(grid.indices.end(),
                                {v, v + 1, v + kSide + 1, v, v + kSide + 1, v + kSide});
        }
    const size_t n = grid.positions.size();
    // Targets hold displacements from the base positions, not positions, so zero means that a
    // vertex stays put.
    std::vector<Vec3> raise(n, {0, 0, 0}), rest(n, {0, 0, 0}), slide(n, {0, 0, 0});
    raise[5] = {0, 0, 0.5f};
    raise[6] = {0, 0, 0.25f};
    slide[15] = {0.125f, -0.25f, 0.375f};
    // This order is the order of the targets, their names and the default weights in the files, so
    // a target added here needs a weight in sceneAround too.
    grid.targets = {{"raise", raise}, {"rest", rest}, {"slide", slide}};
    return grid;
}

// The glTF being written: one buffer, views appended at 4-byte boundaries.
struct Writer {
    // Starts as null. The first push_back or key access turns each part into an array or object,
    // so nothing has to be set up beforehand.
    json gltf;
    std::vector<unsigned char> buffer;

    // Copies the data to the end of the buffer and returns the index of the new view. The data
    // must not point into the buffer itself, as the resize may move it.
    int view(const void* data, size_t bytes, int target = 0) {
        const size_t offset = buffer.size();
        // Rounds the space up to a multiple of 4, so 101 bytes take 104, and the next offset is
        // aligned again. The byteLength of the view still states the unpadded size.
        buffer.resize(offset + (bytes + 3) / 4 * 4, 0);
        std::memcpy(buffer.data() + offset, data, bytes);
        json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
        if (target)
            v["target"] = target;
        gltf["bufferViews"].push_back(v);
        return static_cast<int>(gltf["bufferViews"].size() - 1);
    }

    // Returns the index of the new accessor. A negative view leaves out bufferView, for data that
    // an extension supplies. With bounds given, the list must not be empty, since its first entry
    // seeds the minimum and maximum.
    int accessor(int view, int componentType, size_t count, const char* type,
                 const std::vector<Vec3>* bounds = nullptr) {
        json a = {{"componentType", componentType}, {"count", count}, {"type", type}};
        if (view >= 0)
            a["bufferView"] = view;
        if (bounds) {
            // Each component is bounded on its own: for "slide" the minimum is (0, -0.25, 0) and
            // the maximum (0.125, 0, 0.375). The callers pass bounds for positions, where glTF
            // requires them, and not for normals or texture coordinates.
            Vec3 low = (*bounds)[0], high = (*bounds)[0];
            for (const Vec3& p : *bounds)
                for (int k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], p[k]);
                    high[k] = std::max(high[k], p[k]);
                }
            a["min"] = low;
            a["max"] = high;
        }
        gltf["accessors"].push_back(a);
        return static_cast<int>(gltf["accessors"].size() - 1);
    }
};

// Returns just the mesh object. The caller appends it to the meshes, and finish adds the node and
// the scene around it.
json sceneAround(json primitive, const Grid& grid, bool withTargets) {
    json mesh = {{"name", "Grid"}, {"primitives", json::array({primitive})}};
    if (withTargets) {
        json names = json::array();
        for (const auto& target : grid.targets)
            names.push_back(target.first);
        // One default weight for each target, in order, so "slide" starts at half strength while
        // the others start at zero.
        mesh["weights"] = {0.0, 0.0, 0.5};
        mesh["extras"] = {{"targetNames", names}};
    }
    return mesh;
}

// Has to come last: it encodes the buffer as it stands, so later views would not reach the file.
// The node refers to mesh 0, which the caller must have added.
void finish(Writer& w, const std::string& path) {
    w.gltf["asset"] = {{"version", "2.0"}, {"generator", "make_compressed_gltf"}};
    w.gltf["nodes"] = json::array({{{"name", "Grid"}, {"mesh", 0}}});
    w.gltf["scenes"] = json::array({{{"nodes", {0}}}});
    w.gltf["scene"] = 0;
    std::string base64;
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Three bytes become four digits of 6 bits each: the bytes 1, 2, 3 give the values 0, 16, 8,
    // 3, written "AQID".
    for (size_t i = 0; i < w.buffer.size(); i += 3) {
        uint32_t chunk = uint32_t(w.buffer[i]) << 16;
        if (i + 1 < w.buffer.size())
            chunk |= uint32_t(w.buffer[i + 1]) << 8;
        if (i + 2 < w.buffer.size())
            chunk |= w.buffer[i + 2];
        base64 += kDigits[(chunk >> 18) & 63];
        base64 += kDigits[(chunk >> 12) & 63];
        // A short last group is padded with "=": one byte left over gives two digits and "==", two
        // bytes give three digits and one "=". The single byte 1 becomes "AQ==".
        base64 += i + 1 < w.buffer.size() ? kDigits[(chunk >> 6) & 63] : '=';
        base64 += i + 2 < w.buffer.size() ? kDigits[chunk & 63] : '=';
    }
    // The buffer with the data goes first, because the views refer to it as buffer 0. Entries a
    // writer added before, such as the meshopt fallback, move up behind it.
    json buffers = json::array({{{"byteLength", w.buffer.size()},
                                 {"uri", "data:application/octet-stream;base64," + base64}}});
    for (const json& other : w.gltf.value("buffers", json::array()))
        buffers.push_back(other);
    w.gltf["buffers"] = buffers;
    std::ofstream(path) << w.gltf.dump(1) << "\n";
}

// Stores each target as plain floats in grid order, whatever the compression of the base mesh, so
// it fits only a mesh whose vertices keep that order.
void addTargets(Writer& w, json& primitive, const Grid& grid) {
    for (const auto& target : grid.targets) {
        // A Vec3 is three packed 4-byte floats, hence 12 bytes for each vertex.
        const int view = w.view(target.second.data(), target.second.size() * 12, 34962);
        primitive["targets"].push_back(
            {{"POSITION", w.accessor(view, 5126, target.second.size(), "VEC3", &target.second)}});
    }
}

void writePlain(const Grid& grid, const std::string& path) {
    Writer w;
    const size_t n = grid.positions.size();
    json primitive;
    primitive["attributes"]["POSITION"] =
        w.accessor(w.view(grid.positions.data(), n * 12, 34962), 5126, n, "VEC3", &grid.positions);
    primitive["attributes"]["NORMAL"] =
        w.accessor(w.view(grid.normals.data(), n * 12, 34962), 5126, n, "VEC3");
    primitive["attributes"]["TEXCOORD_0"] =
        w.accessor(w.view(grid.uvs.data(), n * 8, 34962), 5126, n, "VEC2");
    // The indices are written as they lie in memory, 4 bytes each, 216 bytes for the 54 of this
    // grid.
    primitive["indices"] = w.accessor(w.view(grid.indices.data(), grid.indices.size() * 4, 34963),
                                      5125, grid.indices.size(), "SCALAR");
    addTargets(w, primitive, grid);
    w.gltf["meshes"].push_back(sceneAround(primitive, grid, true));
    finish(w, path);
}

// The mesh needs its number of points first, since it sets both the storage and the loop. Values
// must hold that many entries of the given number of components, packed without gaps.
int addDracoAttribute(draco::Mesh& mesh, draco::GeometryAttribute::Type type, int components,
                      const float* values) {
    draco::GeometryAttribute attribute;
    attribute.Init(type, nullptr, static_cast<int8_t>(components), draco::DT_FLOAT32, false,
                   sizeof(float) * components, 0);
    // The identity mapping makes point p use value p, so no separate table from points to values
    // is needed. The attribute came without a buffer, and this call makes the storage for its
    // values.
    const int id = mesh.AddAttribute(attribute, true, mesh.num_points());
    for (uint32_t p = 0; p < mesh.num_points(); ++p)
        mesh.attribute(id)->SetAttributeValue(draco::AttributeValueIndex(p),
                                              values + p * components);
    // The glTF extension refers to attributes by their unique id in the Draco data, which is not
    // the same thing as the index AddAttribute returns.
    return static_cast<int>(mesh.attribute(id)->unique_id());
}

void writeDraco(const Grid& grid, const std::string& path, bool sequential) {
    draco::Mesh mesh;
    const size_t n = grid.positions.size();
    mesh.set_num_points(static_cast<uint32_t>(n));
    for (size_t t = 0; t < grid.indices.size(); t += 3)
        mesh.AddFace({draco::PointIndex(grid.indices[t]), draco::PointIndex(grid.indices[t + 1]),
                      draco::PointIndex(grid.indices[t + 2])});
    json ids;
    // The vectors hold arrays of floats back to back, so a pointer to the first component reaches
    // all the values.
    ids["POSITION"] =
        addDracoAttribute(mesh, draco::GeometryAttribute::POSITION, 3, grid.positions[0].data());
    ids["NORMAL"] =
        addDracoAttribute(mesh, draco::GeometryAttribute::NORMAL, 3, grid.normals[0].data());
    ids["TEXCOORD_0"] =
        addDracoAttribute(mesh, draco::GeometryAttribute::TEX_COORD, 2, grid.uvs[0].data());
    draco::Encoder encoder;
    encoder.SetEncodingMethod(sequential ? draco::MESH_SEQUENTIAL_ENCODING
                                         : draco::MESH_EDGEBREAKER_ENCODING);
    // Quantization loses precision, so decoded values come close to those of the plain file but
    // need not equal them. Positions span 1.5 units, and 16 bits make steps of about 0.00002.
    encoder.SetAttributeQuantization(draco::GeometryAttribute::POSITION, 16);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::TEX_COORD, 12);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::NORMAL, 10);
    draco::EncoderBuffer encoded;
    // Ends the program before this file is opened. Files written by earlier calls stay.
    if (!encoder.EncodeMeshToBuffer(mesh, &encoded).ok()) {
        std::cerr << "draco encoding failed\n";
        std::exit(1);
    }
    Writer w;
    json primitive;
    primitive["extensions"]["KHR_draco_mesh_compression"] = {
        {"bufferView", w.view(encoded.data(), encoded.size())}, {"attributes", ids}};
    // These accessors have no view, as their data sits in the Draco block, but still state type,
    // count and bounds. The bounds come from the positions before quantization.
    primitive["attributes"]["POSITION"] = w.accessor(-1, 5126, n, "VEC3", &grid.positions);
    primitive["attributes"]["NORMAL"] = w.accessor(-1, 5126, n, "VEC3");
    primitive["attributes"]["TEXCOORD_0"] = w.accessor(-1, 5126, n, "VEC2");
    primitive["indices"] = w.accessor(-1, 5125, grid.indices.size(), "SCALAR");
    // Target entries go by vertex number, so they would land on the wrong vertices once
    // edgebreaker has reordered the mesh.
    if (sequential)
        addTargets(w, primitive, grid);
    w.gltf["meshes"].push_back(sceneAround(primitive, grid, sequential));
    w.gltf["extensionsUsed"] = {"KHR_draco_mesh_compression"};
    // Listed as required, since without Draco a reader would find accessors with no data behind
    // them.
    w.gltf["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    finish(w, path);
}

// A view of the fallback buffer 1 (no data) with its meshopt-compressed bytes in buffer 0.
int meshoptView(Writer& w, const std::vector<unsigned char>& encoded, size_t count, size_t stride,
                const char* mode, const char* filter, int target) {
    // Same padding as in Writer::view. The compressed bytes go to buffer 0, while the view itself
    // describes the decoded data.
    const size_t offset = w.buffer.size();
    w.buffer.resize(offset + (encoded.size() + 3) / 4 * 4, 0);
    std::memcpy(w.buffer.data() + offset, encoded.data(), encoded.size());
    // Keeps its value between calls, so that the views follow one another in buffer 1. It is not
    // reset, which fits the single meshopt file that main writes.
    static size_t fallbackOffset = 0;
    // Here byteLength is the compressed size. The view below states the decoded one, count *
    // stride, which is 16 * 12 = 192 for the positions.
    json extension = {
        {"buffer", 0},          {"byteOffset", offset}, {"byteLength", encoded.size()},
        {"byteStride", stride}, {"count", count},       {"mode", mode}};
    if (std::string(filter) != "NONE")
        extension["filter"] = filter;
    json v = {{"buffer", 1},
              {"byteOffset", fallbackOffset},
              {"byteLength", count * stride},
              {"extensions", {{"EXT_meshopt_compression", extension}}}};
    // The stride belongs to vertex data. glTF does not allow it on views of indices, so the
    // TRIANGLES view goes without.
    if (std::string(mode) == "ATTRIBUTES")
        v["byteStride"] = stride;
    if (target)
        v["target"] = target;
    fallbackOffset += (count * stride + 3) / 4 * 4;
    w.gltf["bufferViews"].push_back(v);
    return static_cast<int>(w.gltf["bufferViews"].size() - 1);
}

// Reserves the worst case, then cuts the vector to the length the encoder reports, so its size is
// the compressed byte count meshoptView stores.
std::vector<unsigned char> encodeVertices(const void* data, size_t count, size_t stride) {
    std::vector<unsigned char> out(meshopt_encodeVertexBufferBound(count, stride));
    out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), data, count, stride));
    return out;
}

void writeMeshopt(const Grid& grid, const std::string& path) {
    // These settings are global in meshoptimizer and have to precede the first encoding. They
    // select the vertex and index formats that EXT_meshopt_compression describes.
    meshopt_encodeVertexVersion(0);
    meshopt_encodeIndexVersion(1);
    Writer w;
    const size_t n = grid.positions.size();
    json primitive;
    // Shared by positions, normals and the unfiltered targets. Each list must hold n entries, and
    // null bounds leave out the minimum and maximum.
    auto vec3 = [&](const std::vector<Vec3>& values, const std::vector<Vec3>* bounds) {
        const int view = meshoptView(w, encodeVertices(values.data(), n, 12), n, 12, "ATTRIBUTES",
                                     "NONE", 34962);
        return w.accessor(view, 5126, n, "VEC3", bounds);
    };
    primitive["attributes"]["POSITION"] = vec3(grid.positions, &grid.positions);
    primitive["attributes"]["NORMAL"] = vec3(grid.normals, nullptr);
    primitive["attributes"]["TEXCOORD_0"] = w.accessor(
        meshoptView(w, encodeVertices(grid.uvs.data(), n, 8), n, 8, "ATTRIBUTES", "NONE", 34962),
        5126, n, "VEC2");
    std::vector<unsigned char> indices(
        meshopt_encodeIndexBufferBound(grid.indices.size(), grid.positions.size()));
    // Shrinks the worst-case allocation to the bytes really written. The codec may rotate the
    // corners within a triangle, so the decoded indices need not match the grid's one for one.
    indices.resize(meshopt_encodeIndexBuffer(indices.data(), indices.size(), grid.indices.data(),
                                             grid.indices.size()));
    primitive["indices"] =
        w.accessor(meshoptView(w, indices, grid.indices.size(), 4, "TRIANGLES", "NONE", 34963),
                   5125, grid.indices.size(), "SCALAR");
    for (const auto& target : grid.targets) {
        int accessor;
        // The filter is chosen by name, so a renamed target would silently take the unfiltered
        // path.
        if (target.first == "slide") {
            // The exponential filter: a shared exponent and 24-bit mantissas per element.
            std::vector<float> padded;
            for (const Vec3& d : target.second)
                padded.insert(padded.end(), {d[0], d[1], d[2]});
            // One 32-bit word for each component keeps the 12-byte stride, so the filtered data
            // has the same layout as plain floats.
            std::vector<uint32_t> filtered(n * 3);
            meshopt_encodeFilterExp(filtered.data(), n, 12, 24, padded.data());
            // The bounds are taken from the real displacements, as the filtered words are not
            // floats until a reader undoes the filter.
            accessor = w.accessor(meshoptView(w, encodeVertices(filtered.data(), n, 12), n, 12,
                                              "ATTRIBUTES", "EXPONENTIAL", 34962),
                                  5126, n, "VEC3", &target.second);
        } else {
            accessor = vec3(target.second, &target.second);
        }
        primitive["targets"].push_back({{"POSITION", accessor}});
    }
    w.gltf["meshes"].push_back(sceneAround(primitive, grid, true));
    // Offsets in buffer 1 only grow, so the last view found gives the end of the buffer: 192 + 192
    // + 128 + 216 + 3 * 192 = 1304 bytes.
    size_t fallback = 0;
    for (const json& view : w.gltf["bufferViews"])
        if (view["buffer"] == 1)
            fallback = view["byteOffset"].get<size_t>() + view["byteLength"].get<size_t>();
    // This entry is at index 0 for now. It becomes buffer 1, the number its views already use,
    // when finish puts the data buffer in front.
    w.gltf["buffers"].push_back(
        {{"byteLength", fallback},
         {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}});
    w.gltf["extensionsUsed"] = {"EXT_meshopt_compression"};
    w.gltf["extensionsRequired"] = {"EXT_meshopt_compression"};
    finish(w, path);
}

} // namespace

// Exit status 2 means wrong arguments, 1 a failed Draco encoding. The folder must exist, because
// opening a file for writing does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_compressed_gltf FOLDER\n";
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    // The four files share one grid, so that differences between them come from how they are
    // stored.
    const Grid grid = makeGrid();
    writePlain(grid, folder + "compressed_plain.gltf");
    writeDraco(grid, folder + "draco_sequential.gltf", true);
    writeDraco(grid, folder + "draco_edgebreaker.gltf", false);
    writeMeshopt(grid, folder + "meshopt.gltf");
    return 0;
}
