/*
 * Screens the JSON text of a glTF file and refuses unsupported versions, bad index values and
 * unreadable data URIs with a message that says what is wrong. glbJsonChunk cuts the text out of a
 * binary file; checkGltfJson bounds the nesting, parses, and collects the names of external buffer
 * files. Text that is not a JSON object passes, leaving the error to the library, and
 * tidyLibraryError shortens error text for display.
 */
#include "exchange/gltf_checks.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace kalvex {
namespace {

using Json = nlohmann::json;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 02 00 00 00
// gives 2. The unsigned char view keeps bytes from 0x80 up from turning negative.
uint32_t littleEndian32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The file name the library makes of a URI: '+' a space, "%xx" the byte (a non-hex digit
// counting as 0), so that the names compare equal to the paths it asks for.
std::string decodedUri(const std::string& uri) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : 0;
    };
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '+') {
            out += ' ';
        } else if (uri[i] == '%' && uri.size() > i + 2) {
            // "%41" gives 4 * 16 + 1 = 65, an 'A'. The step of 2 passes the digits, the loop's own
            // step the '%'.
            out += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
            i += 2;
        } else {
            // A '%' with fewer than two characters after it also ends up here and is kept.
            out += uri[i];
        }
    }
    return out;
}

// Refuses an index property that is present but no int >= 0, naming where it is.
class IndexCheck {
public:
    explicit IndexCheck(std::string where) : where_(std::move(where)) {}

    void field(const Json& object, const char* key, const std::string& at) {
        if (!failure_.empty() || !object.is_object())
            return;
        auto found = object.find(key);
        if (found != object.end())
            value(*found, at + "." + key);
    }

    void value(const Json& index, const std::string& at) {
        if (!failure_.empty())
            return;
        // The JSON library holds parsed non-negative integers as unsigned. Comparing them as
        // uint64_t refuses 4294967296, which a cast to 32 bits would turn into 0. -1 fails the
        // signed test, and 3.0, "3" and true are not integers.
        const bool fits = index.is_number_unsigned()
                              ? index.get<uint64_t>() <=
                                    static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                              : index.is_number_integer() && index.get<int64_t>() >= 0 &&
                                    index.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) {
            std::string shown = index.dump();
            if (shown.size() > 40)
                shown = shown.substr(0, 40) + "…";
            failure_ = where_ + ": " + at + " is " + shown + ", which is no index";
        }
    }

    // Every value of an object of indices (attributes, morph targets).
    void values(const Json& object, const char* key, const std::string& at) {
        if (!object.is_object())
            return;
        auto found = object.find(key);
        if (found == object.end() || !found->is_object())
            return;
        for (auto item = found->begin(); item != found->end(); ++item)
            value(item.value(), at + "." + key + "." + item.key());
    }

    const std::string& failure() const { return failure_; }

private:
    std::string where_;
    // Empty until something is refused. The first refusal stays, as field and value return early
    // after it.
    std::string failure_;
};

// A missing key or a non-object gives a shared null, so lookups can be chained through absent
// levels without a throw. The result refers into object, which must outlive it.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object())
        return none;
    auto found = object.find(key);
    return found == object.end() ? none : *found;
}

std::string item(const char* list, size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// Lists that are missing or not arrays are skipped. A failure reads like
// "meshes[0].primitives[1].attributes.POSITION is -1, which is no index". Only the int32 range is
// tested, not whether the index exists; AccessorReader tests that for accessors and buffer views.
std::string checkIndices(const Json& root, const std::string& where) {
    IndexCheck check(where);
    const Json& accessors = member(root, "accessors");
    for (size_t a = 0; accessors.is_array() && a < accessors.size(); ++a) {
        const std::string at = item("accessors", a);
        check.field(accessors[a], "bufferView", at);
        const Json& sparse = member(accessors[a], "sparse");
        check.field(member(sparse, "indices"), "bufferView", at + ".sparse.indices");
        check.field(member(sparse, "values"), "bufferView", at + ".sparse.values");
    }
    const Json& views = member(root, "bufferViews");
    for (size_t v = 0; views.is_array() && v < views.size(); ++v)
        check.field(views[v], "buffer", item("bufferViews", v));
    const Json& meshes = member(root, "meshes");
    for (size_t m = 0; meshes.is_array() && m < meshes.size(); ++m) {
        const Json& primitives = member(meshes[m], "primitives");
        for (size_t p = 0; primitives.is_array() && p < primitives.size(); ++p) {
            const std::string at = item("meshes", m) + "." + item("primitives", p);
            const Json& primitive = primitives[p];
            check.field(primitive, "indices", at);
            check.field(primitive, "material", at);
            check.values(primitive, "attributes", at);
            const Json& targets = member(primitive, "targets");
            for (size_t t = 0; targets.is_array() && t < targets.size(); ++t)
                if (targets[t].is_object())
                    for (auto a = targets[t].begin(); a != targets[t].end(); ++a)
                        check.value(a.value(), at + "." + item("targets", t) + "." + a.key());
        }
    }
    const Json& nodes = member(root, "nodes");
    for (size_t n = 0; nodes.is_array() && n < nodes.size(); ++n) {
        check.field(nodes[n], "mesh", item("nodes", n));
        const Json& children = member(nodes[n], "children");
        for (size_t c = 0; children.is_array() && c < children.size(); ++c)
            check.value(children[c], item("nodes", n) + "." + item("children", c));
    }
    return check.failure();
}

// "2.0", "2.1": major version 2.
bool isVersion2(const Json& version) {
    if (!version.is_string())
        return false;
    const std::string text = version.get<std::string>();
    // After "2." at least one digit and nothing but digits may follow: "2.10" passes, "2." and
    // "2.0.1" do not.
    return text.size() >= 3 && text[0] == '2' && text[1] == '.' &&
           text.find_first_not_of("0123456789", 2) == std::string::npos;
}

std::string shortText(const Json& value) {
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return text.size() > 40 ? text.substr(0, 40) + "…" : text;
}

// The data URIs the library decodes; another is taken for a file name.
bool isReadableDataUri(const std::string& uri) {
    // rfind from position 0 is a prefix test that does not search the rest of a long URI. The
    // match is exact, so a parameter before ";base64" makes it fail.
    for (const char* type : {"application/octet-stream", "application/gltf-buffer", "image/jpeg",
                             "image/png", "image/bmp", "image/gif", "text/plain"})
        if (uri.rfind(std::string("data:") + type + ";base64,", 0) == 0)
            return true;
    return false;
}

} // namespace

// Needs neither recursion nor a parsed tree. Brackets inside strings do not count: {"a":["]"]} has
// depth 2. Past the limit it stops at once and returns limit + 1. Bracket kinds are not matched
// and surplus closing ones are ignored, so the result does not show that the JSON is valid.
size_t jsonDepth(std::string_view json, size_t limit) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > limit)
                return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// json becomes a view into bytes, not a copy. It stays empty, with success, when bytes is no GLB
// or the chunk length runs past the end, so callers have to look at json as well.
FileResult glbJsonChunk(std::string_view bytes, const std::string& where, std::string_view& json) {
    json = {};
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
        return FileResult::success();
    const uint32_t version = littleEndian32(bytes.data() + 4);
    if (version != 2)
        return FileResult::failure(where + ": GLB version " + std::to_string(version) +
                                   " is not supported (only version 2)");
    // The 12-byte header is followed by the chunk's length and type, 4 bytes each, so its data
    // starts at 20. In 100 bytes, a length of 60 gives bytes 20 to 79, while 81 exceeds the 80
    // left.
    const uint32_t length = littleEndian32(bytes.data() + 12);
    if (length <= bytes.size() - 20)
        json = bytes.substr(20, length);
    return FileResult::success();
}

// bufferFiles lists external buffers in file order. Buffers with a data URI or no URI add nothing,
// so a position in it is not a buffer index. On failure it may be partly filled.
FileResult checkGltfJson(std::string_view json, const std::string& where,
                         std::vector<std::string>& bufferFiles) {
    bufferFiles.clear();
    // Works on the raw text, so deep nesting is refused before a tree is built from it.
    if (jsonDepth(json, kMaxGltfJsonDepth) > kMaxGltfJsonDepth)
        return FileResult::failure(where + ": the JSON nests deeper than " +
                                   std::to_string(kMaxGltfJsonDepth) + " levels");
    // The last argument turns exceptions off: malformed text gives a discarded value, which is no
    // object.
    const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    if (!root.is_object())
        return FileResult::success(); // the library says what is wrong with it
    const Json& version = member(member(root, "asset"), "version");
    if (!version.is_null() && !isVersion2(version))
        return FileResult::failure(where + ": glTF version " + shortText(version) +
                                   " is not supported (only 2.x)");
    // Stricter than the test of version: a "2.1" file passes unless its minVersion also asks for
    // "2.1".
    const Json& minVersion = member(member(root, "asset"), "minVersion");
    if (!minVersion.is_null() && !(minVersion.is_string() && minVersion == "2.0"))
        return FileResult::failure(where + ": the file needs glTF version " +
                                   shortText(minVersion) + ", which is not supported");
    if (std::string failure = checkIndices(root, where); !failure.empty())
        return FileResult::failure(failure);
    const Json& buffers = member(root, "buffers");
    for (size_t b = 0; buffers.is_array() && b < buffers.size(); ++b) {
        const Json& uri = member(buffers[b], "uri");
        if (!uri.is_string())
            continue;
        const std::string& text = uri.get_ref<const std::string&>();
        if (text.rfind("data:", 0) != 0)
            bufferFiles.push_back(decodedUri(text));
        else if (!isReadableDataUri(text))
            return FileResult::failure(where + ": " + item("buffers", b) +
                                       " has a data URI that is not base64 data of a known type "
                                       "(application/octet-stream or application/gltf-buffer)");
    }
    return FileResult::success();
}

// Keeps at most 4 non-blank lines of 200 bytes each, plus an ellipsis where one was cut. Blank
// lines are dropped without counting, and trailing spaces go.
std::string tidyLibraryError(const std::string& error) {
    constexpr size_t kLineLength = 200, kLines = 4;
    std::string out;
    size_t lines = 0;
    for (size_t start = 0; start < error.size() && lines < kLines;) {
        size_t end = error.find('\n', start);
        if (end == std::string::npos)
            end = error.size();
        std::string line = error.substr(start, std::min(end - start, kLineLength));
        if (end - start > kLineLength)
            line += "…";
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty()) {
            out += (out.empty() ? "" : "\n") + line;
            ++lines;
        }
        // Steps over the newline. After a last line without one, start passes error.size() and the
        // loop ends.
        start = end + 1;
    }
    return out;
}

} // namespace kalvex
