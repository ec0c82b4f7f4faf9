/*
 * Lets tinygltf load glTF files whose geometry is compressed with Draco or meshopt, in two halves
 * around the library's own parse. prepareCompressedGltf first edits the JSON so that the library
 * can read it, and notes in CompressedParts what it set aside. Once the model is loaded,
 * decodeCompressedGltf takes one mesh, decodes the meshopt views it reads, then its Draco
 * primitives, and puts each result in a new buffer. The parts are found again by index, so mesh,
 * primitive and view numbers must not change in between. Each output table is charged to the
 * caller's budget before it is allocated.
 */
#include "exchange/detail/gltf_compression.h"

#include "exchange/detail/glb_words.h"

#include <algorithm>
#include <cstring>
#include <draco/compression/decode.h>
#include <limits>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace kalvex {
namespace {

using json = nlohmann::json;

constexpr std::string_view kDraco = "KHR_draco_mesh_compression";
constexpr std::string_view kMeshopt = "EXT_meshopt_compression";
// Deeper JSON is not a glTF any tool writes; the limit keeps the rewriting's recursion bounded.
constexpr int kMaxJsonDepth = 256;

// The JSON chunk of a GLB and where the rest (the chunks after it) starts; false when the
// container is not laid out as GLB 2 with every length in place (tinygltf then refuses the bytes
// as they are: a rewritten container must not mend lengths it trusts).
bool glbJson(std::string_view bytes, std::string_view& text, size_t& rest) {
    // Twenty bytes are the 12-byte file header and the first chunk's length and type. The size
    // test comes first, so that the words read here exist and size() - 20 cannot wrap.
    if (bytes.size() < 20 || bytes.substr(0, 4) != "glTF" || glbWord(bytes, 8) != bytes.size() ||
        glbWord(bytes, 12) > bytes.size() - 20 || glbWord(bytes, 16) != 0x4E4F534A)
        return false;
    text = bytes.substr(20, glbWord(bytes, 12));
    rest = 20 + text.size();
    // Each further chunk is an 8-byte header and its data. Comparing with what is left avoids a
    // sum that could wrap: with 30 bytes left a chunk may claim at most 22. The last chunk must
    // end exactly at the file's end.
    for (size_t at = rest; at < bytes.size();) {
        if (bytes.size() - at < 8 || glbWord(bytes, at) > bytes.size() - at - 8)
            return false;
        at += 8 + glbWord(bytes, at);
    }
    return true;
}

// Builds the GLB anew around another JSON text: magic and version are copied, both lengths
// recomputed, and all from `rest` on appended unchanged. `rest` must be glbJson's for the same
// bytes.
std::string withJsonChunk(std::string_view bytes, const std::string& text, size_t rest) {
    std::string padded = text;
    // GLB chunks end on 4-byte boundaries, JSON filled up with spaces. A text of 10 bytes gets 2;
    // the outer % 4 gives a text of 12 none instead of 4.
    padded.append((4 - padded.size() % 4) % 4, ' ');
    std::string out(bytes.substr(0, 8));
    appendGlbWord(out, static_cast<uint32_t>(12 + 8 + padded.size() + (bytes.size() - rest)));
    appendGlbWord(out, static_cast<uint32_t>(padded.size()));
    appendGlbWord(out, 0x4E4F534A);
    out += padded;
    out.append(bytes.substr(rest));
    return out;
}

// True only when the extension is present as an object, so callers may index into it. contains()
// must precede the subscript: reading a missing key of a const json is undefined.
bool hasExtension(const json& object, std::string_view name) {
    if (!object.is_object())
        return false;
    auto extensions = object.find("extensions");
    return extensions != object.end() && extensions->is_object() &&
           extensions->contains(std::string(name)) && (*extensions)[std::string(name)].is_object();
}

// The parser stores whole numbers without a sign as unsigned, so a negative number, a fraction or
// a text takes the fallback instead of turning into a huge size.
size_t sizeOr(const json& object, const char* key, size_t fallback) {
    auto found = object.find(key);
    return found != object.end() && found->is_number_unsigned() ? found->get<size_t>() : fallback;
}

std::string textOr(const json& object, const char* key, const char* fallback) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// Each Draco primitive's indices set aside: tinygltf wants a buffer view for them.
void setDracoIndicesAside(json& gltf, CompressedParts& parts) {
    auto meshes = gltf.find("meshes");
    if (meshes == gltf.end() || !meshes->is_array())
        return;
    // The positions in the JSON arrays become the part's address, with which draco() later indexes
    // the loaded model. Primitives may be edited here, but not removed or reordered.
    for (size_t m = 0; m < meshes->size(); ++m) {
        json& mesh = (*meshes)[m];
        if (!mesh.is_object() || !mesh.contains("primitives") || !mesh["primitives"].is_array())
            continue;
        for (size_t p = 0; p < mesh["primitives"].size(); ++p) {
            json& primitive = mesh["primitives"][p];
            if (!hasExtension(primitive, kDraco))
                continue;
            DracoPrimitive part{m, p, -1};
            if (primitive.contains("indices") && primitive["indices"].is_number_integer()) {
                part.indices = primitive["indices"].get<int>();
                // Without the key the primitive loads as one without indices; draco() fills the
                // accessor and puts its number back. A part left at -1 has none to restore.
                primitive.erase("indices");
            }
            parts.draco.push_back(part);
        }
    }
}

// Each meshopt view pointed at its compressed bytes, each fallback buffer without data given a
// placeholder.
void pointMeshoptViews(json& gltf, CompressedParts& parts) {
    auto views = gltf.find("bufferViews");
    if (views != gltf.end() && views->is_array())
        for (size_t v = 0; v < views->size(); ++v) {
            json& view = (*views)[v];
            if (!hasExtension(view, kMeshopt))
                continue;
            // A reference into `view`, used while keys beside it are added and erased. It stays
            // valid because the library's default object is a std::map, whose other elements do
            // not move.
            const json& extension = view["extensions"][std::string(kMeshopt)];
            MeshoptView part;
            part.view = v;
            part.count = sizeOr(extension, "count", 0);
            part.stride = sizeOr(extension, "byteStride", 0);
            part.mode = textOr(extension, "mode", "");
            part.filter = textOr(extension, "filter", "NONE");
            // From here on the view describes the compressed bytes, until Decoder::meshopt gives
            // it the decoded ones. A missing buffer becomes -1, which viewBytes refuses.
            view["buffer"] = extension.value("buffer", json(-1));
            view["byteOffset"] = sizeOr(extension, "byteOffset", 0);
            view["byteLength"] = extension.value("byteLength", json(0));
            view.erase("byteStride"); // tinygltf checks it against the compressed bytes
            parts.meshopt.push_back(part);
        }
    auto buffers = gltf.find("buffers");
    if (buffers != gltf.end() && buffers->is_array())
        for (json& buffer : *buffers)
            if (hasExtension(buffer, kMeshopt) && !buffer.contains("uri") &&
                buffer["extensions"][std::string(kMeshopt)].value("fallback", false)) {
                // The compressed views were pointed at their compressed bytes above, so they need
                // nothing from this buffer. A fallback buffer that has a uri keeps its own data.
                buffer["uri"] = kPlaceholderBufferUri;
                buffer["byteLength"] = 4;
            }
}

// `view` made the whole of a new buffer holding `data`.
void setDecoded(tinygltf::Model& gltf, tinygltf::BufferView& view, std::vector<unsigned char> data,
                size_t stride) {
    // The view gets the index the buffer will have once pushed. Pushing may move the other
    // buffers, so a pointer obtained from viewBytes must not be used after this call.
    tinygltf::Buffer buffer;
    buffer.data = std::move(data);
    view.buffer = static_cast<int>(gltf.buffers.size());
    view.byteOffset = 0;
    view.byteLength = buffer.data.size();
    view.byteStride = stride;
    gltf.buffers.push_back(std::move(buffer));
}

// A new view over a new buffer holding `data`.
int addDecoded(tinygltf::Model& gltf, std::vector<unsigned char> data) {
    // Only gltf.buffers and gltf.bufferViews grow here, so references to accessors and primitives
    // stay valid across the call, which Decoder::draco relies on.
    tinygltf::BufferView view;
    setDecoded(gltf, view, std::move(data), 0);
    gltf.bufferViews.push_back(view);
    return static_cast<int>(gltf.bufferViews.size() - 1);
}

// The bytes of view `index` as the file holds them, checked against its buffer.
bool viewBytes(const tinygltf::Model& gltf, int index, const unsigned char*& data, size_t& size) {
    if (index < 0 || static_cast<size_t>(index) >= gltf.bufferViews.size())
        return false;
    const tinygltf::BufferView& view = gltf.bufferViews[static_cast<size_t>(index)];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= gltf.buffers.size())
        return false;
    const auto& buffer = gltf.buffers[static_cast<size_t>(view.buffer)].data;
    // Testing the offset first keeps the subtraction from wrapping. In a buffer of 100 bytes a
    // view at 90 may have 10 bytes; one of 11 is refused.
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
        return false;
    data = buffer.data() + view.byteOffset;
    size = view.byteLength;
    return true;
}

// Takes count * size bytes from the budget, or returns false and leaves it as it was. Dividing
// avoids a product that could overflow: with 100 bytes left and 12 per element, 8 elements pass
// and leave 4.
bool spendBytes(size_t& budget, size_t count, size_t size) {
    if (size != 0 && count > budget / size)
        return false;
    budget -= count * size;
    return true;
}

// Decodes single parts into the loaded model. The model, the text that opens its messages and the
// budget are held by reference and must outlive it.
class Decoder {
public:
    Decoder(tinygltf::Model& gltf, const std::string& where, size_t& budget)
        : gltf_(gltf), where_(where), budget_(budget) {}

    FileResult draco(const DracoPrimitive& part) {
        tinygltf::Primitive& primitive = gltf_.meshes[part.mesh].primitives[part.primitive];
        const std::string which = "primitive " + std::to_string(part.primitive + 1) + " of mesh " +
                                  std::to_string(part.mesh + 1);
        auto failure = [&](const std::string& what) {
            return FileResult::failure(where_ + ": the Draco data of " + which + " " + what);
        };
        auto found = primitive.extensions.find(std::string(kDraco));
        if (found == primitive.extensions.end())
            return failure("is missing");
        const tinygltf::Value& extension = found->second;
        const unsigned char* data = nullptr;
        size_t size = 0;
        if (!extension.Has("bufferView") || !extension.Get("bufferView").IsInt() ||
            !viewBytes(gltf_, extension.Get("bufferView").GetNumberAsInt(), data, size))
            return failure("names no buffer view that its buffer holds");
        // The DecoderBuffer refers to the view's bytes without copying them, so decoding must be
        // over before addDecoded adds the first buffer.
        draco::DecoderBuffer buffer;
        buffer.Init(reinterpret_cast<const char*>(data), size);
        draco::Decoder decoder;
        auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
        if (!decoded.ok())
            return failure("cannot be decoded: " + decoded.status().error_msg_string());
        const std::unique_ptr<draco::Mesh> mesh = std::move(decoded).value();
        if (!mesh)
            return failure("holds no mesh");
        const size_t points = mesh->num_points();

        if (part.indices >= 0) {
            if (FileResult read = dracoIndices(*mesh, part.indices, failure); !read)
                return read;
            primitive.indices = part.indices;
        }
        const tinygltf::Value& attributes = extension.Get("attributes");
        if (!attributes.IsObject())
            return failure("has no attribute table");
        for (const std::string& semantic : attributes.Keys()) {
            auto accessorIndex = primitive.attributes.find(semantic);
            if (accessorIndex == primitive.attributes.end())
                continue; // not an attribute of the primitive: nothing reads it
            const tinygltf::Value& id = attributes.Get(semantic);
            const draco::PointAttribute* attribute =
                id.IsInt() && id.GetNumberAsInt() >= 0
                    ? mesh->GetAttributeByUniqueId(static_cast<uint32_t>(id.GetNumberAsInt()))
                    : nullptr;
            if (!attribute)
                return failure("has no attribute " + semantic);
            if (accessorIndex->second < 0 ||
                static_cast<size_t>(accessorIndex->second) >= gltf_.accessors.size())
                return failure("is for an accessor that does not exist");
            tinygltf::Accessor& accessor =
                gltf_.accessors[static_cast<size_t>(accessorIndex->second)];
            const int components =
                tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
            // `element` holds four floats, so types with more components are refused. The counts
            // must agree because the new view holds exactly `points` elements while readers go by
            // the accessor's count.
            if (components < 1 || components > 4 || accessor.count != points)
                return failure("gives " + std::to_string(points) + " vertices for " + semantic +
                               ", whose accessor has " + std::to_string(accessor.count));
            if (!spendBytes(budget_, points * static_cast<size_t>(components), sizeof(float)))
                return failure("is larger than the file can give");
            std::vector<unsigned char> values(points * static_cast<size_t>(components) *
                                              sizeof(float));
            float element[4] = {0, 0, 0, 0};
            for (uint32_t p = 0; p < points; ++p) {
                // Several points may share one stored value, so each point is first mapped to its
                // value, which the output then repeats.
                attribute->ConvertValue<float>(attribute->mapped_index(draco::PointIndex(p)),
                                               static_cast<int8_t>(components), element);
                std::memcpy(values.data() + p * static_cast<size_t>(components) * sizeof(float),
                            element, static_cast<size_t>(components) * sizeof(float));
            }
            repoint(accessor, addDecoded(gltf_, std::move(values)), TINYGLTF_COMPONENT_TYPE_FLOAT);
        }
        return FileResult::success();
    }

    // Decodes one meshopt view and makes that same view show the result. Stride and triangle count
    // are tested here because meshoptimizer asserts on wrong ones instead of returning an error.
    FileResult meshopt(const MeshoptView& part) {
        const std::string which = "buffer view " + std::to_string(part.view);
        auto failure = [&](const std::string& what) {
            return FileResult::failure(where_ + ": the meshopt data of " + which + " " + what);
        };
        const unsigned char* data = nullptr;
        size_t size = 0;
        if (!viewBytes(gltf_, static_cast<int>(part.view), data, size))
            return failure("lies outside its buffer");
        const bool attributes = part.mode == "ATTRIBUTES";
        if (!attributes && part.mode != "TRIANGLES" && part.mode != "INDICES")
            return failure("has an unknown mode \"" + part.mode + "\"");
        // The conditional binds looser than ||: the first three tests are for ATTRIBUTES (a
        // multiple of 4 up to 256), the last two for the index modes, whose elements take 2 or 4
        // bytes.
        if (attributes ? part.stride == 0 || part.stride % 4 != 0 || part.stride > 256
                       : part.stride != 2 && part.stride != 4)
            return failure("has a byteStride its mode cannot have");
        if (!spendBytes(budget_, part.count, part.stride))
            return failure("is larger than the file can give");
        std::vector<unsigned char> out(part.count * part.stride);
        int status = -1;
        if (attributes)
            status = meshopt_decodeVertexBuffer(out.data(), part.count, part.stride, data, size);
        else if (part.mode == "TRIANGLES")
            status = part.count % 3 == 0 ? meshopt_decodeIndexBuffer(out.data(), part.count,
                                                                     part.stride, data, size)
                                         : -1;
        else
            status = meshopt_decodeIndexSequence(out.data(), part.count, part.stride, data, size);
        // Besides the decoder's errors this catches a triangle list whose count is not a multiple
        // of 3, which got -1 without a call.
        if (status != 0)
            return failure("cannot be decoded (" + part.mode + ")");
        if (FileResult filtered = filter(part, out, failure); !filtered)
            return filtered;
        // The view keeps its place: its accessors read the decoded bytes through it.
        setDecoded(gltf_, gltf_.bufferViews[part.view], std::move(out),
                   attributes ? part.stride : 0);
        return FileResult::success();
    }

private:
    template <class Failure>
    FileResult dracoIndices(const draco::Mesh& mesh, int index, const Failure& failure) {
        if (static_cast<size_t>(index) >= gltf_.accessors.size())
            return failure("is for an accessor that does not exist");
        tinygltf::Accessor& accessor = gltf_.accessors[static_cast<size_t>(index)];
        const size_t corners = size_t{mesh.num_faces()} * 3;
        if (accessor.count != corners)
            return failure("gives " + std::to_string(corners) + " indices, whose accessor has " +
                           std::to_string(accessor.count));
        if (!spendBytes(budget_, corners, sizeof(uint32_t)))
            return failure("is larger than the file can give");
        std::vector<unsigned char> values(corners * sizeof(uint32_t));
        for (draco::FaceIndex f(0); f < mesh.num_faces(); ++f)
            for (int k = 0; k < 3; ++k) {
                // Corner k of face f becomes element f * 3 + k, of 4 bytes: corner 2 of face 1
                // lies at byte 20.
                const uint32_t point = mesh.face(f)[k].value();
                std::memcpy(values.data() + (size_t{f.value()} * 3 + static_cast<size_t>(k)) * 4,
                            &point, 4);
            }
        repoint(accessor, addDecoded(gltf_, std::move(values)),
                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        return FileResult::success();
    }

    template <class Failure>
    FileResult filter(const MeshoptView& part, std::vector<unsigned char>& out,
                      const Failure& failure) {
        if (part.filter == "NONE")
            return FileResult::success();
        if (part.mode != "ATTRIBUTES")
            return failure("has a filter, which only attributes take");
        // Filters work in place, each only at strides it knows. The exponential one needs a
        // multiple of 4, which meshopt() has already made sure of.
        if (part.filter == "OCTAHEDRAL" && (part.stride == 4 || part.stride == 8))
            meshopt_decodeFilterOct(out.data(), part.count, part.stride);
        else if (part.filter == "QUATERNION" && part.stride == 8)
            meshopt_decodeFilterQuat(out.data(), part.count, part.stride);
        else if (part.filter == "EXPONENTIAL")
            meshopt_decodeFilterExp(out.data(), part.count, part.stride);
        else
            return failure("has the filter \"" + part.filter + "\" with a byteStride of " +
                           std::to_string(part.stride) + ", which do not go together");
        return FileResult::success();
    }

    // Points the accessor at the start of a view of its own. Offset, normalisation and sparse
    // overrides belonged to the former data and would distort the new; type and count stay, as the
    // decoded data was made to fit them.
    static void repoint(tinygltf::Accessor& accessor, int view, int componentType) {
        accessor.bufferView = view;
        accessor.byteOffset = 0;
        accessor.componentType = componentType;
        accessor.normalized = false;
        accessor.sparse.isSparse = false;
    }

    tinygltf::Model& gltf_;
    const std::string& where_;
    size_t& budget_;
};

// The buffer views the accessors of mesh `m` read, sparse parts included.
std::set<int> viewsOfMesh(const tinygltf::Model& gltf, int m) {
    std::set<int> accessors, views;
    for (const tinygltf::Primitive& primitive : gltf.meshes[static_cast<size_t>(m)].primitives) {
        accessors.insert(primitive.indices);
        for (const auto& attribute : primitive.attributes)
            accessors.insert(attribute.second);
        for (const auto& target : primitive.targets)
            for (const auto& attribute : target)
                accessors.insert(attribute.second);
    }
    for (int a : accessors) {
        if (a < 0 || static_cast<size_t>(a) >= gltf.accessors.size())
            continue;
        const tinygltf::Accessor& accessor = gltf.accessors[static_cast<size_t>(a)];
        views.insert(accessor.bufferView);
        if (accessor.sparse.isSparse) {
            views.insert(accessor.sparse.indices.bufferView);
            views.insert(accessor.sparse.values.bufferView);
        }
    }
    return views;
}

} // namespace

// Success with `rewritten` untouched means that `bytes` can go to tinygltf as they are, be it to
// load or to be refused there. A filled `rewritten` must be loaded in their place, and `parts`
// kept for decodeCompressedGltf.
FileResult prepareCompressedGltf(std::string_view bytes, bool binary, const std::string& where,
                                 std::string& rewritten, CompressedParts& parts) {
    std::string_view text = bytes;
    size_t rest = 0;
    if (binary && !glbJson(bytes, text, rest))
        return FileResult::success();
    // A text search spares files without these extensions a second JSON parse. A hit may be a mere
    // mention of the name, which parts.empty() settles below.
    if (text.find(kDraco) == std::string_view::npos &&
        text.find(kMeshopt) == std::string_view::npos)
        return FileResult::success();
    json gltf;
    try {
        // The callback serves only to watch the depth; returning true keeps each value.
        // std::length_error is no json::exception, so the handlers can tell too deep a file from a
        // malformed one.
        gltf = json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > kMaxJsonDepth)
                throw std::length_error("nested too deeply");
            return true;
        });
    } catch (const std::length_error&) {
        return FileResult::failure(where +
                                   ": not a readable glTF file: its JSON is nested more "
                                   "than " +
                                   std::to_string(kMaxJsonDepth) + " levels deep");
    } catch (const json::exception&) {
        return FileResult::success(); // tinygltf says what is wrong
    }
    if (!gltf.is_object())
        return FileResult::success();
    setDracoIndicesAside(gltf, parts);
    pointMeshoptViews(gltf, parts);
    if (parts.empty())
        return FileResult::success();
    // dump() throws on invalid UTF-8, which parse() would already have refused.
    const std::string json = gltf.dump();
    rewritten = binary ? withJsonChunk(bytes, json, rest) : json;
    return FileResult::success();
}

// Stops at the first failure, with earlier parts already decoded in the model. `mesh` must be a
// valid index, since viewsOfMesh uses it unchecked.
FileResult decodeCompressedGltf(tinygltf::Model& gltf, const CompressedParts& parts, int mesh,
                                const std::string& where, size_t& budget) {
    Decoder decoder(gltf, where, budget);
    std::vector<DracoPrimitive> draco;
    for (const DracoPrimitive& part : parts.draco)
        if (static_cast<int>(part.mesh) == mesh && part.mesh < gltf.meshes.size() &&
            part.primitive < gltf.meshes[part.mesh].primitives.size())
            draco.push_back(part);
    // The views first, the mesh's and those of its Draco streams, as one may lie in the other.
    std::set<int> needed = viewsOfMesh(gltf, mesh);
    // Only the extension names the view of a Draco stream, so viewsOfMesh does not find it. Were
    // it left out, a stream inside a meshopt view would be read undecoded.
    for (const DracoPrimitive& part : draco) {
        const auto& extensions = gltf.meshes[part.mesh].primitives[part.primitive].extensions;
        auto found = extensions.find(std::string(kDraco));
        if (found != extensions.end() && found->second.Get("bufferView").IsInt())
            needed.insert(found->second.Get("bufferView").GetNumberAsInt());
    }
    for (const MeshoptView& part : parts.meshopt)
        if (needed.count(static_cast<int>(part.view)))
            if (FileResult decoded = decoder.meshopt(part); !decoded)
                return decoded;
    for (const DracoPrimitive& part : draco)
        if (FileResult decoded = decoder.draco(part); !decoded)
            return decoded;
    return FileResult::success();
}

} // namespace kalvex
