// The built kalvex-cli on hostile inputs: exhausted memory is an error of its own (exit 1, not an
// abort), non-finite inputs are refused with the place, crafted names neither forge lines of the
// reports nor of the written files, and a failed import leaves none of its three files.
#include "support/scratch.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

namespace kalvex {
namespace {

using test::kCli;
using test::slurp;
using test::spit;

// Runs the program directly in the scratch folder; the tests that need a memory limit go through a
// shell instead.
class HostileCli : public test::ScratchTest {
protected:
    test::RunResult run(const std::vector<std::string>& args) const {
        return test::runProgram(kCli, args, dir);
    }
};

// The sanitizers reserve terabytes of address space: no limit on it can be set under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
// Clang answers through __has_feature, where GCC defines the __SANITIZE_ macros tested above.
constexpr bool kUnderSanitizer =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kUnderSanitizer = false;
#endif

// A valid mesh, used alone as the good input and as the body behind a crafted group line.
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

TEST_F(HostileCli, ExhaustedMemorySaysSoAndExitsWithOne) {
    if (kUnderSanitizer)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    {
        // The enclosing block closes the stream, and so flushes the file, before the program reads
        // it.
        std::ofstream obj(path("big.obj"));
        for (int i = 0; i < 1000000; ++i)
            obj << "v " << i * 0.001 << " 1.5 2.25\n";
        // Faces use separate vertices: 1 2 3, then 4 5 6, up to 999997 999998 999999, which makes
        // 333333 of them.
        for (int i = 1; i + 2 <= 1000000; i += 3)
            obj << "f " << i << ' ' << i + 1 << ' ' << i + 2 << '\n';
    }
    // 150 MB of address space: the program starts, the model does not fit.
    const test::RunResult r = test::runProgram(
        "/bin/sh", {"-c", "ulimit -v 150000 && exec \"$0\" info \"$1\"", kCli, path("big.obj")},
        dir);
    // The shell takes the words after its script as $0 and $1, so paths need no quoting inside it.
    // Because exec replaces the shell, this status is the program's own.
    EXPECT_EQ(r.status, 1) << r.err;
    // rfind with position 0 finds a match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(r.err.rfind("kalvex-cli: out of memory", 0), 0u) << r.err;
    // The C++ runtime prints this word when an exception goes uncaught.
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
}

// Writes the low byte first, as GLB requires on any machine: 240000 is 0x3A980 and becomes 80 A9
// 03 00.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A GLB of 20000 zero positions whose mesh is `primitives`.
std::string zeroPositionsGlb(const std::string& primitives) {
    // Twelve bytes are three 4-byte floats, so this is 240000 bytes. The byteLength and count in
    // the JSON below repeat these numbers and must change with them.
    const std::string positions(20000 * 12, '\0');
    std::string json = R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 240000}],
        "bufferViews": [{"buffer": 0, "byteLength": 240000}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 20000, "type": "VEC3"}],
        "meshes": [{"primitives": [)" +
                       primitives + "]}]}";
    // GLB chunks end on a multiple of 4, and JSON is padded with spaces. The outer remainder keeps
    // a length that already fits from getting four more: 101 gets 3, 104 gets none. The positions
    // need no padding.
    json.append((4 - json.size() % 4) % 4, ' ');
    std::string out = "glTF";
    put32(out, 2);
    // The total length includes the 12-byte file header and the two 8-byte chunk headers, together
    // 28. It is computed after the padding, since that counts as well.
    put32(out, static_cast<uint32_t>(28 + json.size() + positions.size()));
    put32(out, static_cast<uint32_t>(json.size()));
    out += "JSON" + json;
    put32(out, static_cast<uint32_t>(positions.size()));
    // The length is given because a plain literal would end at the zero byte and lose the fourth
    // character of the chunk type.
    return out + std::string("BIN\0", 4) + positions;
}

// Joins the copies with commas as JSON array items: "{}" three times gives "{},{},{}", and a count
// of 0 an empty string.
std::string repeated(const std::string& item, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + item;
    return out;
}

// Files of a few hundred kilobytes that once took gigabytes are refused within 300 MB.
TEST_F(HostileCli, SmallScenesThatAskForGigabytesAreRefusedWithinAFewTimesTheirSize) {
    if (kUnderSanitizer)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    // Every empty target would cost a full set of deltas if it were expanded: 3000 * 20000 * 12
    // bytes is 720 MB.
    spit(dir / "targets.glb", zeroPositionsGlb(R"({"attributes": {"POSITION": 0}, "targets": [)" +
                                               repeated("{}", 3000) + "]}"));
    // Here 20000 primitives all point to the same accessor. Copied for each one, its positions
    // would take 20000 * 20000 * 12 bytes, or 4.8 GB.
    spit(dir / "shared.glb",
         zeroPositionsGlb(repeated(R"({"attributes": {"POSITION": 0}})", 20000)));
    for (const auto& [file, says] :
         {std::pair{std::string("targets.glb"), std::string("more morph targets than the file")},
          std::pair{std::string("shared.glb"), std::string("accessor 0 has more elements")}}) {
        SCOPED_TRACE(file);
        const test::RunResult r = test::runProgram(
            "/bin/sh",
            {"-c", "ulimit -v 300000 && exec \"$0\" import \"$1\" -o \"$2\" --targets \"$3\"", kCli,
             path(file), path("out.obj"), path("out.lmt")},
            dir);
        EXPECT_EQ(r.status, 1);
        // The status alone proves little, since running out of memory exits with 1 too. The
        // message shows that the scene was refused for its content.
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
}

TEST_F(HostileCli, NonFiniteInputsAreRefusedWithTheFileAndTheVertexOrOption) {
    spit(dir / "tri.obj", kTriangle);
    // The text "inf" stands for a number that parses but is no usable coordinate, so the refusal
    // has to come from a check on the value.
    spit(dir / "inf.obj", "v inf 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    spit(dir / "nan.omt", "basept 3\n\nv 0 0 0\nd nan 0 0\ni 0\n");
    spit(dir / "ok.omt", "basept 3\n\nv 0 0 0\nd 1 0 0\ni 0\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::string tri = path("tri.obj"), out = path("out.obj");
    // Bad values in files exit with 1, bad option values with 2. Mesh vertices are reported from 1
    // as in OBJ and morph-target vertices from 0 as in their files; the target name "nan" comes
    // from nan.omt. 1e39 is finite as a double but exceeds the float range of about 3.4e38, so it
    // is refused like nan.
    const std::vector<Case> cases = {
        {{"create", path("inf.obj"), tri, "-o", path("c.omt")},
         1,
         "kalvex-cli: " + path("inf.obj") + ": vertex 1 is not a finite point (inf 0 0)\n"},
        {{"apply", tri, path("nan.omt"), "-o", out},
         1,
         "kalvex-cli: " + path("nan.omt") +
             ": morph target \"nan\": the delta of vertex 0 is not a finite number (nan 0 0)\n"},
        {{"apply", tri, path("ok.omt"), "-o", out, "--weight", "nan"},
         2,
         "kalvex-cli: --weight: must be a finite number: nan\n"},
        {{"apply", tri, path("ok.omt"), "-o", out, "--weight", "1e39"},
         2,
         "kalvex-cli: --weight: must be a finite number: 1e39\n"},
        {{"combine", tri, path("ok.omt"), "-o", path("m.omt"), "--distance", "inf"},
         2,
         "kalvex-cli: --distance: must be a finite number of at least 0: inf\n"},
        {{"create", tri, tri, "-o", path("c.omt"), "--distance", "-1"},
         2,
         "kalvex-cli: --distance: must be a finite number of at least 0: -1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const test::RunResult r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Only the beginning is compared, so further text may follow, but nothing may come before
        // the message.
        EXPECT_EQ(r.err.substr(0, c.says.size()), c.says);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(path("c.omt")));
    }
    // The same files with a finite weight succeed, which shows that the values above caused the
    // refusals and not the inputs around them.
    EXPECT_EQ(run({"apply", tri, path("ok.omt"), "-o", out, "--weight", "0.5"}).status, 0);
}

// A glTF triangle whose mesh, material and target names carry line ends and a forged mtllib.
std::string craftedNamesGltf() {
    // In the raw string \r and \n stay two characters each, so the JSON is valid and the line ends
    // appear only once a parser decodes the names. The 36 bytes are three positions of 12, which
    // the target uses again as its deltas.
    return R"({"asset": {"version": "2.0"},
      "buffers": [{"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA",
                   "byteLength": 36}],
      "bufferViews": [{"buffer": 0, "byteLength": 36}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
      "materials": [{"name": "skin\r\nmtllib ../../../../../../etc/passwd"}],
      "meshes": [{"name": "head\nv 9 9 9\nf 1 2 4",
                  "extras": {"targetNames": ["blink\r\nmorphtarget forged"]},
                  "primitives": [{"attributes": {"POSITION": 0}, "material": 0,
                                  "targets": [{"POSITION": 0}]}]}]})";
}

TEST_F(HostileCli, CraftedNamesForgeNoLineOfTheWrittenSetOrTheReports) {
    spit(dir / "names.gltf", craftedNamesGltf());
    const test::RunResult r =
        run({"import", path("names.gltf"), "-o", path("out.obj"), "--targets", path("out.lmt")});
    // Such names do not stop the import: it succeeds with a warning, and the checks below look at
    // what was written.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("names with control characters"), std::string::npos) << r.err;
    const std::string obj = slurp(dir / "out.obj");
    // The leading line end ties each search to the start of a line. The crafted text may remain
    // inside a name, where it has no effect, but may not open a line of its own.
    EXPECT_NE(obj.find("\nmtllib out.mtl\n"), std::string::npos) << obj;
    EXPECT_EQ(obj.find("\nmtllib ../"), std::string::npos) << obj;
    EXPECT_EQ(obj.find("\nv 9 9 9"), std::string::npos) << obj;
    const test::RunResult info = run({"info", path("out.obj")});
    ASSERT_EQ(info.status, 0) << info.err;
    // Reading the result back confirms it: a forged vertex or face line would raise these counts
    // above 3 and 1, and a forged record the one in the list below.
    EXPECT_NE(info.out.find(" Vertex: 3\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Face  : 1\n"), std::string::npos) << info.out;
    const test::RunResult list = run({"list", path("out.lmt")});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Num MT: 1\n"), std::string::npos) << list.out;

    // Names that the readers keep with control characters are shown escaped.
    spit(dir / "esc.obj", "g a\x1b[31mred\x07\n" + kTriangle);
    // The doubled backslashes look for the visible text \x1b, not for the control character. In
    // the inputs a hex escape runs on over any hex digits after it, so the character that follows
    // must not be one.
    EXPECT_NE(run({"info", path("esc.obj")}).out.find("a\\x1b[31mred\\x07"), std::string::npos);
    spit(dir / "esc.lmt", "morphtarget bell\x07\nbasept 3\nsource a\x1b.obj\n");
    const std::string shown = run({"list", path("esc.lmt")}).out;
    EXPECT_NE(shown.find("bell\\x07"), std::string::npos) << shown;
    EXPECT_NE(shown.find("a\\x1b.obj"), std::string::npos) << shown;
}

TEST_F(HostileCli, AFailedImportLeavesNoneOfItsFiles) {
    spit(dir / "names.gltf", craftedNamesGltf());
    // A folder in the place of the list makes just that output fail, while the paths of the mesh
    // and the material file are free.
    std::filesystem::create_directory(dir / "list.lmt"); // where the list should go
    const test::RunResult r =
        run({"import", path("names.gltf"), "-o", path("out.obj"), "--targets", path("list.lmt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("list.lmt")), std::string::npos) << r.err;
    // The set is all or nothing: the mesh and its materials could have been written, but must not
    // stay without the list.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.obj"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mtl"));
    // names.gltf, the folder and the captured output only: no temporary is left.
    EXPECT_EQ(scratch.entryCount(), 4u);
}

} // namespace
} // namespace kalvex
