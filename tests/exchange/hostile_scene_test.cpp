// Crafted glTF, GLB and FBX files, one family at a time: nesting that would exhaust the stack,
// model parent cycles, arrays and accessors that ask for more memory than the file holds,
// buffers outside the file's folder or that are no regular files, and values a library would
// take in silently. Each is refused before it can do harm, with the reason.
#include "exchange/gltf_checks.h"
#include "exchange/scene_import.h"
#include "support/scratch.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvex {
namespace {

using test::slurp;
using test::spit;

const std::string kData = KALVEX_TEST_DATA;

// A triangle of three float positions in a data URI.
const std::string kTriangleBuffer =
    R"({"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA",
        "byteLength": 36})";

// A .gltf of one triangle; `buffer` the buffer object, `extra` more top-level members.
std::string triangleGltf(const std::string& buffer = kTriangleBuffer,
                         const std::string& extra = "") {
    // Both arguments are pasted in as raw JSON: buffer may hold several objects separated by
    // commas, and extra must begin with a comma because it follows the meshes member. Other tests
    // search this text for exact fragments, so its spacing inside the accessor and the primitive
    // must not change.
    return R"({"asset": {"version": "2.0"}, "buffers": [)" + buffer +
           R"(], "bufferViews": [{"buffer": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])" +
           extra + "}";
}

// Appends the lowest byte first, whatever the byte order of the machine: 0x01020304 becomes 04 03
// 02 01.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A GLB of `json` and a binary chunk.
std::string glb(std::string json, std::string binary, uint32_t version = 2) {
    // GLB chunks are padded to multiples of four, JSON with spaces and binary data with zeros. The
    // outer remainder turns a padding of 4 into 0: a size of 5 gets 3 bytes, a size of 8 none.
    json.append((4 - json.size() % 4) % 4, ' ');
    binary.append((4 - binary.size() % 4) % 4, '\0');
    std::string out = "glTF";
    put32(out, version);
    // The total counts the 12-byte file header and an 8-byte header for each of the two chunks. It
    // has to be taken after the padding: 40 bytes of JSON and 36 of binary data give 104.
    put32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + binary.size()));
    put32(out, static_cast<uint32_t>(json.size()));
    out += "JSON" + json;
    put32(out, static_cast<uint32_t>(binary.size()));
    // The length is given because a plain literal would end at its zero byte and lose the fourth
    // character of the chunk type.
    out += std::string("BIN\0", 4) + binary;
    return out;
}

// A binary FBX 7.4 node (32-bit offsets) starting at `start`: its properties, then children
// made by `children(offset)` and the null record that closes them.
std::string fbxNode(const std::string& name, const std::string& properties, uint32_t count,
                    size_t start, const std::vector<std::function<std::string(size_t)>>& children) {
    std::string kids;
    // A node header is 13 bytes, three 32-bit numbers and the length of the name. A node "Objects"
    // without properties that starts at 27 thus has its children begin at 47.
    size_t at = start + 13 + name.size() + properties.size();
    for (const auto& child : children) {
        // FBX stores absolute end offsets, so a child can only be built once its own position is
        // known. That is why children are functions of an offset and not finished strings.
        kids += child(at + kids.size());
    }
    if (!children.empty())
        kids.append(13, '\0');
    std::string out;
    // The end offset covers the children and their closing null record, so it is computed after
    // both are in place.
    put32(out, static_cast<uint32_t>(start + 13 + name.size() + properties.size() + kids.size()));
    put32(out, count);
    put32(out, static_cast<uint32_t>(properties.size()));
    // The length of the name is one byte, which limits names to 255 characters.
    out += static_cast<char>(name.size());
    return out + name + properties + kids;
}

std::string fbxHeader() {
    // The signature has zero bytes inside, so its 23 bytes are counted out; with the version
    // number the header is 27 bytes long, which the byte positions expected further down include.
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    put32(out, 7400);
    return out;
}

// Nodes nested `depth` deep, built from the inside out with their absolute end offsets.
std::string deepBinaryFbx(size_t depth) {
    // Works with loops, not with recursion, so that building the file does not itself use up the
    // stack. The depth must be at least 1.
    std::string out = fbxHeader();
    const size_t start = out.size();
    std::vector<size_t> sizes(depth);
    // The innermost node is its 13-byte header and a name of one letter. Each node around it adds
    // its own 14 bytes and a null record of 13, so three levels measure 68, 41 and 14.
    sizes[depth - 1] = 14;
    for (size_t i = depth - 1; i-- > 0;)
        sizes[i] = 14 + sizes[i + 1] + 13;
    size_t at = start;
    // A first child starts right after its parent's 14 bytes, so the headers follow one another
    // without gaps and the closing records all come at the end.
    for (size_t i = 0; i < depth; ++i) {
        put32(out, static_cast<uint32_t>(at + sizes[i]));
        put32(out, 0);
        put32(out, 0);
        out += '\1';
        out += 'N';
        at += 14;
    }
    // The innermost node has no children and needs no closing record, hence one fewer than the
    // depth. The record appended after these ends the top level.
    out.append(13 * (depth - 1), '\0');
    return out + std::string(13, '\0');
}

using HostileScene = test::ScratchTest;

// Imports from memory under the name "crafted", which is why the expected errors start with it.
// The scene is thrown away: callers look only at the result.
FileResult importText(const std::string& bytes, SceneFormat format) {
    ImportedScene scene;
    return importScene(bytes, format, "crafted", "", {}, scene);
}

TEST(HostileDepth, DeepJsonIsRefusedBeforeTheLibraryRecursesButBracketsInStringsAreNot) {
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    // The depth sits in "extras", a member that glTF leaves free in form, so nothing but the
    // nesting speaks against the file.
    const FileResult refused =
        importText(triangleGltf(kTriangleBuffer, R"(, "extras": )" + deep), SceneFormat::GltfText);
    EXPECT_EQ(refused.error, "crafted: the JSON nests deeper than 256 levels");
    // The same inside a GLB's JSON chunk.
    EXPECT_FALSE(importText(glb(triangleGltf(kTriangleBuffer, R"(, "extras": )" + deep), ""),
                            SceneFormat::GltfBinary));
    // Brackets in a name, escaped quotes too, are text.
    const std::string name = R"(, "scenes": [{"name": "\")" + std::string(5000, '[') + R"("}])";
    // The name opens with an escaped quote followed by 5000 brackets. A scan that took that quote
    // for the end of the string would count them as nesting.
    EXPECT_TRUE(importText(triangleGltf(kTriangleBuffer, name), SceneFormat::GltfText));
    // The object is level 1, the array level 2, and both [1] and the inner object level 3; the
    // brackets in the string add nothing.
    EXPECT_EQ(jsonDepth(R"({"a": [[1], {"b": "]]]"}]})", 100), 3u);
}

TEST(HostileDepth, DeepFbxScopesAndNodesAndParentCyclesAreRefused) {
    const std::string ascii = "; FBX 7.4.0 project file\n" + [] {
        std::string s;
        for (int i = 0; i < 50000; ++i)
            s += "A: {\n";
        for (int i = 0; i < 50000; ++i)
            s += "}\n";
        return s;
    }();
    EXPECT_EQ(importText(ascii, SceneFormat::Fbx).error,
              "crafted: not a readable FBX file: line 258: the nodes nest more than 256 levels "
              "deep");
    // 3625 is 27 + 257 x 14, the position right behind the header of the 257th nested node.
    EXPECT_EQ(importText(deepBinaryFbx(20000), SceneFormat::Fbx).error,
              "crafted: not a readable FBX file: byte 3625: the nodes nest more than 256 levels "
              "deep");
    // One level more than the limit of 256 is already refused.
    EXPECT_FALSE(importText(deepBinaryFbx(257), SceneFormat::Fbx).error.empty());

    const std::string good = slurp(kData + "/inbetween.fbx");
    // The unchanged file has to import first; otherwise the refusals below could have some other
    // cause than the added links.
    ASSERT_TRUE(importText(good, SceneFormat::Fbx));
    // A link names the child first and then the parent. The first variant makes model 400 its own
    // parent; the second hangs 401 under 400 and 400 under 401, a cycle of two.
    for (const std::string& links : {std::string("C: \"OO\",400,400"),
                                     std::string("C: \"OO\",401,400\n\tC: \"OO\",400,401")}) {
        SCOPED_TRACE(links);
        std::string cyclic = good;
        const std::string extraModel =
            "\tModel: 401, \"Model::Other\", \"Null\" {\n\t}\n\tDeformer: 500,";
        // Replaces the 15 characters found with the new model followed by the same characters, so
        // in effect this inserts a model before the deformer.
        cyclic.replace(cyclic.find("\tDeformer: 500,"), 15, extraModel);
        // The link of model 400 to the root is kept and the cycle is added after it, so the model
        // is still reachable from the root.
        cyclic.replace(cyclic.find("C: \"OO\",400,0"), 13, "C: \"OO\",400,0\n\t" + links);
        EXPECT_EQ(importText(cyclic, SceneFormat::Fbx).error,
                  "crafted: model Tri is among its own parents (the model tree has a cycle)");
    }
    // Blender's binary export passes the checks.
    ImportedScene scene;
    EXPECT_TRUE(importSceneFile(kData + "/shape_cube.fbx", {}, scene));
}

TEST(HostileMemory, FbxArraysThatDeclareMoreThanTheirBytesHoldAreRefused) {
    // 17 bytes of an array, said to be a zlib stream of 4 G doubles, or to be 1000 doubles.
    const unsigned char stream[] = {0x78, 0x9c, 0x63, 0x60, 0x18, 0x05, 0xa3, 0x60, 0x14,
                                    0x0c, 0x77, 0x00, 0x00, 0xf8, 0x3b, 0x00, 0x01};
    // Writes an FBX array property: the type letter, the number of values, the encoding, the
    // number of stored bytes and then the bytes. The stored size is truthful; only count and
    // encoding vary.
    auto array = [&](uint32_t count, uint32_t encoding) {
        std::string p = "d";
        put32(p, count);
        put32(p, encoding);
        put32(p, sizeof stream);
        return p + std::string(reinterpret_cast<const char*>(stream), sizeof stream);
    };
    // Encoding 1 marks compressed data, 0 plain data. Uncompressed, 1000 doubles would take 8000
    // bytes where 17 are present.
    for (const auto& [count, encoding] : {std::pair{0xFFFFFFF0u, 1u}, std::pair{1000u, 0u}}) {
        const std::string properties = array(count, encoding);
        std::string file = fbxHeader();
        // The child is handed its absolute offset and passes it on as its own start, which keeps
        // the nested end offset right.
        file += fbxNode("Objects", "", 0, file.size(), {[&](size_t at) {
                            return fbxNode("Vertices", properties, 1, at, {});
                        }});
        file += std::string(13, '\0');
        const FileResult refused = importText(file, SceneFormat::Fbx);
        // Byte 81 is where the array's data begin: 27 for the file header, 20 for the Objects
        // header and name, 21 for those of Vertices, then 13 for the type letter and three
        // numbers.
        EXPECT_EQ(refused.error, "crafted: not a readable FBX file: byte 81: an array of "
                                 "Vertices declares " +
                                     std::to_string(count) +
                                     " values, more than its 17 bytes can hold");
    }
    // A text array's count cannot exceed the file.
    std::string text = slurp(kData + "/inbetween.fbx");
    // 12 is the length of the text searched for, so only the declared count changes while the 9
    // values stay.
    text.replace(text.find("Vertices: *9"), 12, "Vertices: *4000000000");
    EXPECT_EQ(importText(text, SceneFormat::Fbx).error,
              "crafted: not a readable FBX file: line 24: Vertices declares 4000000000 values but "
              "holds 9");
}

TEST(HostileMemory, ValuesReadAreBudgetedByWhatTheFileHolds) {
    // Must agree with the count of 20000 written out in the accessor below. Twelve bytes for each
    // position make a binary chunk of 240000 bytes.
    const size_t n = 20000;
    const std::string positions(n * 12, '\0');
    const std::string head = R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": )" +
                             std::to_string(positions.size()) +
                             R"(}], "bufferViews": [{"buffer": 0, "byteLength": )" +
                             std::to_string(positions.size()) + R"(}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 20000, "type": "VEC3"}],
        "meshes": [{"primitives": [)";
    auto join = [](const std::string& item, size_t count) {
        std::string out;
        for (size_t i = 0; i < count; ++i)
            out += (i ? "," : "") + item;
        return out;
    };
    // 3000 morph targets without data; 20000 primitives sharing one POSITION accessor.
    const std::string emptyTargets =
        head + R"({"attributes": {"POSITION": 0}, "targets": [)" + join("{}", 3000) + "]}]}]}";
    // The two spaces are intended: the mesh has no name, and the message puts the empty name
    // between them. Read in full, 3000 targets of 20000 vertices would be 60 million displacements
    // from a file of about 240 KB.
    EXPECT_EQ(importText(glb(emptyTargets, positions), SceneFormat::GltfBinary).error,
              "crafted: mesh  has more morph targets than the file can give vertices for");
    // The accessor is stored once but would be read 20000 times, 400 million elements altogether.
    const std::string shared = head + join(R"({"attributes": {"POSITION": 0}})", 20000) + "]}]}";
    EXPECT_EQ(importText(glb(shared, positions), SceneFormat::GltfBinary).error,
              "crafted: accessor 0 has more elements than the file can give");
    // A few of either are read.
    const std::string few =
        head + join(R"({"attributes": {"POSITION": 0}, "targets": [{}, {}]})", 3) + "]}]}";
    // Three primitives that share the accessor, with two empty targets each, stay within the
    // budget, so neither sharing nor empty targets are refused as such.
    EXPECT_TRUE(importText(glb(few, positions), SceneFormat::GltfBinary));
}

TEST_F(HostileScene, BuffersAreReadOnlyFromTheFilesFolderAndOnlyRegularFiles) {
    std::filesystem::create_directories(dir / "scene" / "sub");
    std::filesystem::create_directories(dir / "outside");
    const std::string triangle(36, '\0');
    spit(dir / "outside" / "secret.bin", triangle);
    spit(dir / "scene" / "sub" / "tri.bin", triangle);
    // One link leads out of the scene folder and one stays in it. The second has a relative
    // target, which is resolved from the folder of the link.
    std::filesystem::create_symlink(dir / "outside" / "secret.bin", dir / "scene" / "link.bin");
    std::filesystem::create_symlink("sub/tri.bin", dir / "scene" / "inside.bin");
    // Opening a FIFO for reading blocks until somebody writes to it, so an importer that opened it
    // before looking at its type would hang the test.
    ASSERT_EQ(::mkfifo((dir / "scene" / "fifo").c_str(), 0600), 0);
    auto buffer = [](const std::string& uri) {
        return R"({"uri": ")" + uri + R"(", "byteLength": 36})";
    };
    struct Case {
        std::string uri, says; // empty: read
    };
    const std::string outside = "lies outside the file's folder; buffers are read only from the "
                                "folder of the glTF file and its subfolders";
    // The escaped variants show that a URI is percent-decoded before it is judged: %2F works as a
    // separator, and %2e%2e is refused under its decoded form, two dots. Links are judged by where
    // they lead.
    const std::vector<Case> cases = {
        {"sub/tri.bin", ""},
        {"sub%2Ftri.bin", ""},
        {"inside.bin", ""},
        {"../outside/secret.bin", "buffer file \"../outside/secret.bin\" " + outside},
        {"%2e%2e/outside/secret.bin", "buffer file \"../outside/secret.bin\" " + outside},
        {"link.bin", "buffer file \"link.bin\" " + outside},
        {"fifo", "buffer file \"fifo\" is not a regular file"},
        {"sub", "buffer file \"sub\" is not a regular file"},
        {"only_in_cwd.bin", "buffer file \"only_in_cwd.bin\" does not exist beside the file"},
    };
    // A file of the same name in the current directory is never looked at.
    const std::filesystem::path before = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is restored at the end. The checks
    // until then are expectations and not assertions, because an assertion would return from the
    // test before that.
    std::filesystem::current_path(dir / "outside");
    spit("only_in_cwd.bin", triangle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // The same scene file is written anew for each case, with only the URI changed.
        spit(dir / "scene" / "a.gltf", triangleGltf(buffer(c.uri)));
        ImportedScene scene;
        const FileResult result = importSceneFile((dir / "scene" / "a.gltf").string(), {}, scene);
        if (c.says.empty()) {
            EXPECT_TRUE(result) << result.error;
        } else {
            EXPECT_EQ(result.error, (dir / "scene" / "a.gltf").string() + ": " + c.says);
        }
    }
    std::filesystem::current_path(before);
}

TEST_F(HostileScene, ImagesAreNeverReadAndABufferNamedAgainAndAgainIsBounded) {
    // As with the buffers, a FIFO would block whoever opened it, so a finished import shows that
    // the image was left alone.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    spit(dir / "a.gltf", triangleGltf(kTriangleBuffer, R"(, "images": [{"uri": "fifo"}])"));
    ImportedScene scene;
    EXPECT_TRUE(importSceneFile(path("a.gltf"), {}, scene));

    // 1 MB named by 40 buffers: more copies than the files hold (with some room) are refused.
    spit(dir / "big.bin", std::string(size_t{1} << 20, '\0'));
    // The first buffer writes the name without "./" and the 39 others with it, although they mean
    // one file. Together they ask for 40 MB while the disk holds 1 MB; the error names the second
    // spelling, so the first buffer alone is not what is refused.
    std::string buffers = R"({"uri": "big.bin", "byteLength": 1048576})";
    for (int i = 1; i < 40; ++i)
        buffers += R"(, {"uri": "./big.bin", "byteLength": 1048576})";
    spit(dir / "same.gltf", triangleGltf(buffers));
    EXPECT_EQ(importSceneFile(path("same.gltf"), {}, scene).error,
              path("same.gltf") + ": buffer file \"./big.bin\" is named by more buffers than "
                                  "can be held");
}

TEST(HostileValues, IndicesVersionsAndDataUrisTheLibraryWouldMisreadAreRefused) {
    struct Case {
        std::string bytes;
        SceneFormat format;
        std::string says;
    };
    std::string wrapped = triangleGltf();
    const std::string view = R"("bufferView": 0, "componentType")";
    const std::string glbJson =
        R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 36}],
            "bufferViews": [{"buffer": 0, "byteLength": 36}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})";
    // Changes the first occurrence in a copy of the text. The fragment must occur: otherwise find
    // returns npos and replace throws std::out_of_range.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    // 2147483648 is one more than a signed 32-bit integer holds, and tinygltf keeps indices as int
    // with -1 for an absent one, so a wrapped or negative number could pass for no index given.
    // The GLB versions 1 and 99 lie on either side of the supported 2.
    const std::vector<Case> cases = {
        {replaced(wrapped, view, R"("bufferView": 2147483648, "componentType")"),
         SceneFormat::GltfText,
         "crafted: accessors[0].bufferView is 2147483648, which is no index"},
        {replaced(wrapped, R"({"POSITION": 0})", R"({"POSITION": 0}, "indices": -5)"),
         SceneFormat::GltfText,
         "crafted: meshes[0].primitives[0].indices is -5, which is no index"},
        {replaced(wrapped, R"("version": "2.0")", R"("version": "3.0")"), SceneFormat::GltfText,
         "crafted: glTF version 3.0 is not supported (only 2.x)"},
        {glb(glbJson, std::string(36, '\0'), 1), SceneFormat::GltfBinary,
         "crafted: GLB version 1 is not supported (only version 2)"},
        {glb(glbJson, std::string(36, '\0'), 99), SceneFormat::GltfBinary,
         "crafted: GLB version 99 is not supported (only version 2)"},
        {triangleGltf(R"({"uri": "data:foo;base64,)" + std::string(1 << 20, 'A') +
                      R"(", "byteLength": 36})"),
         SceneFormat::GltfText,
         "crafted: buffers[0] has a data URI that is not base64 data of a known type "
         "(application/octet-stream or application/gltf-buffer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_EQ(importText(c.bytes, c.format).error, c.says);
    }
    // The same JSON and data with version 2 are read, so in the two GLB cases above it is the
    // version that is refused.
    EXPECT_TRUE(importText(glb(glbJson, std::string(36, '\0')), SceneFormat::GltfBinary));
    // The library's own words are cut short: a long URI is not echoed whole.
    const std::string longLine = std::string(5000, 'x') + "\nsecond\nthird\nfourth\nfifth";
    // The text has five lines, the first of 5000 characters. The result must stay below 300
    // characters and end with the fourth line, so the long line is shortened and the fifth
    // dropped.
    const std::string tidy = tidyLibraryError(longLine);
    EXPECT_LT(tidy.size(), 300u);
    EXPECT_EQ(tidy.substr(tidy.size() - 12), "third\nfourth") << tidy;
}

TEST(HostileValues, AGlbBufferHoldsOnlyItsByteLengthOfTheBinaryChunk) {
    // One triangle's positions (36 bytes) in the binary chunk; `buffers` and `views` vary.
    const std::string positions("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x80\x3f\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                                "\x80\x3f\0\0\0\0",
                                36);
    // Both lists are pasted in as raw JSON, so a case can pass several objects separated by
    // commas. The accessor reads view 0, which therefore has to come first.
    auto file = [&](const std::string& buffers, const std::string& views,
                    const std::string& extra = "") {
        return glb(R"({"asset": {"version": "2.0"}, "buffers": [)" + buffers +
                       R"(], "bufferViews": [)" + views + R"(],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}])" +
                       extra + "}",
                   positions);
    };
    const std::string whole = R"({"buffer": 0, "byteLength": 36})";
    struct Case {
        std::string bytes;
        std::string says; // empty: read
    };
    // The accessor needs 3 x 12 = 36 bytes. A buffer of 24 is too short for it although the chunk
    // holds 36, and a buffer of 40 claims more than the chunk has. In the fifth case the view lies
    // in buffer 1 and is read whole, which would fail if that buffer began after the 24 bytes of
    // buffer 0.
    const std::vector<Case> cases = {
        {file(R"({"byteLength": 36})", whole), ""},
        {file(R"({"byteLength": 24})", whole),
         "crafted: buffer view 0 is too short for its accessor"},
        {file(R"({"byteLength": 40})", whole),
         "crafted: not a readable glTF file: Invalid `byteLength'. Must be equal or less than "
         "binary size: `byteLength' = 40, binary size = 36"},
        // Buffers without a URI all start at the chunk's first byte.
        {file(R"({"byteLength": 36}, {"byteLength": 24})", R"({"buffer": 1, "byteLength": 24})"),
         "crafted: buffer view 0 is too short for its accessor"},
        {file(R"({"byteLength": 24}, {"byteLength": 36})", R"({"buffer": 1, "byteLength": 36})"),
         ""},
        // An image in a buffer view, even one past the chunk's end.
        {file(R"({"byteLength": 36})",
              whole + R"(, {"buffer": 0, "byteOffset": 4000, "byteLength": 8})",
              R"(, "images": [{"bufferView": 1, "mimeType": "image/png"}])"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ImportedScene scene;
        const FileResult read =
            importScene(c.bytes, SceneFormat::GltfBinary, "crafted", "", {}, scene);
        // An empty text in the case demands an empty error, so this line also checks the files
        // that must be read.
        EXPECT_EQ(read.error, c.says);
        if (c.says.empty() && read) {
            EXPECT_EQ(scene.model.positions.size(), 3u);
        }
    }
}

TEST(HostileNames, ManyMaterialsOfOneNameStayApart) {
    std::string materials, primitives;
    // Gives each material a primitive of its own, all on the one position accessor, so that the
    // materials are in use.
    for (int i = 0; i < 2000; ++i) {
        materials += std::string(i ? "," : "") + R"({"name": "m"})";
        primitives += std::string(i ? "," : "") +
                      R"({"attributes": {"POSITION": 0}, "material": )" + std::to_string(i) + "}";
    }
    // The last material asks for a name that numbering the repeated ones has to produce as well,
    // so the two sources of names collide.
    materials += R"(, {"name": "m 2"})";
    primitives += R"(, {"attributes": {"POSITION": 0}, "material": 2000})";
    std::string gltf = triangleGltf(kTriangleBuffer, R"(, "materials": [)" + materials + "]");
    // 33 is the length of the fragment searched for, the single primitive with its brackets, which
    // gives way to the long list.
    gltf.replace(gltf.find(R"([{"attributes": {"POSITION": 0}}])"), 33, "[" + primitives + "]");
    ImportedScene scene;
    ASSERT_TRUE(importScene(gltf, SceneFormat::GltfText, "many", "", {}, scene));
    ASSERT_EQ(scene.model.materials.size(), 2001u);
    std::set<std::string> names;
    for (const Material& material : scene.model.materials)
        names.insert(material.name);
    // A set drops repeated names, so its size equals the number of materials only if no two names
    // are the same.
    EXPECT_EQ(names.size(), 2001u);
    // The first material keeps its name and the repeats are numbered from 2, so 2000 of them reach
    // "m 2000". With "m 2" taken that way, the material really called so becomes "m 2 2".
    EXPECT_TRUE(names.count("m") && names.count("m 2") && names.count("m 2000") &&
                names.count("m 2 2"));
}

} // namespace
} // namespace kalvex
