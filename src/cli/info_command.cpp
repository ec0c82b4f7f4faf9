// kalvex-cli info MODEL.obj [--json [--geometry]]: the load report of the information pane.
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "formats/name_text.h"
#include "formats/omt_format.h"
#include "formats/text_encoding.h"
#include "morph/reports.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

namespace kalvex::cli {
namespace {

struct InfoOptions {
    std::string model;
    bool json = false;
    bool geometry = false;
};

// The report with each line decoded on its own (its fixed parts are ASCII).
std::string displayReport(std::string_view report) {
    std::string out;
    size_t begin = 0;
    while (begin < report.size()) {
        size_t end = report.find('\n', begin);
        // end is put behind the newline, so each piece keeps its own. "ab\ncd" gives the pieces 0
        // to 3 and 3 to 5, the last running to the end of the text.
        end = end == std::string_view::npos ? report.size() : end + 1;
        out += displayUtf8(report.substr(begin, end - begin));
        begin = end;
    }
    return out;
}

// JSON is written by hand: a million-vertex model would make a large document tree, and the
// floats are to be the shortest text that reads back to the same float.
class JsonText {
public:
    std::string out;

    // The library adds the quotes and escapes, so a name such as a"b cannot break the document.
    // With the replace handler, bytes that are still not UTF-8 become replacement characters; the
    // default handler would throw.
    void string(std::string_view text) {
        out += nlohmann::json(displayUtf8(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    void number(float value) {
        if (!std::isfinite(value)) {
            out += "null"; // JSON has no infinity or NaN
            return;
        }
        char buffer[32];
        // to_chars without a precision gives the shortest form that reads back equal, 0.1f as 0.1,
        // with a point in every locale. A float's text fits in 32 characters, so the error code is
        // not looked at.
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    }
    // Callers convert to int64_t themselves: a plain int fits this overload and the float one
    // equally well, and the call would be ambiguous.
    void number(int64_t value) { out += std::to_string(value); }
    // The name is written without escaping, so pass fixed plain text here and use string() for
    // text that comes from a model.
    void key(std::string_view name) {
        out += '"';
        out += name;
        out += "\": ";
    }
    template <class T, class Each> void array(const std::vector<T>& items, const Each& each) {
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            // The separator goes before each item but the first, so an empty list gives [] and no
            // comma trails.
            if (i > 0)
                out += ", ";
            each(items[i]);
        }
        out += ']';
    }
    void floats(const float* values, size_t count) {
        out += '[';
        for (size_t i = 0; i < count; ++i) {
            if (i > 0)
                out += ", ";
            number(values[i]);
        }
        out += ']';
    }
    template <class Indices> void indices(const Indices& values) {
        out += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                out += ", ";
            // The braces make the compiler reject an index type that int64_t could not hold in
            // full.
            number(int64_t{values[i]});
        }
        out += ']';
    }
    void vectors(const std::vector<Vector3>& values) {
        array(values, [this](const Vector3& v) {
            // Copied into an array so that floats() can walk it without relying on how Vector3
            // lays out its members.
            const float xyz[3] = {v.x, v.y, v.z};
            floats(xyz, 3);
        });
    }
};

// Begins with a comma and ends without one, so it fits only between two members of an open object,
// as in modelJson after the counts.
void writeGeometry(JsonText& json, const CModel& model) {
    json.out += ",\n ";
    json.key("positions");
    json.vectors(model.positions);
    json.out += ",\n ";
    json.key("texcoords");
    json.vectors(model.texCoords);
    json.out += ",\n ";
    json.key("normals");
    json.vectors(model.normals);
    json.out += ",\n ";
    json.key("faces");
    json.array(model.faces, [&json](const Face& face) {
        json.out += '{';
        json.key("v");
        json.indices(face.positionIndices);
        json.out += ", ";
        json.key("vt");
        json.indices(face.texCoordIndices);
        json.out += ", ";
        json.key("vn");
        json.indices(face.normalIndices);
        json.out += ", ";
        json.key("material");
        json.number(int64_t{face.materialIndex});
        json.out += '}';
    });
}

// Builds the whole document in memory. Each member after the first writes its separator in front
// of itself, which is why the geometry can be left out without other changes.
std::string modelJson(const CModel& model, bool geometry) {
    JsonText json;
    json.out += '{';
    json.key("name");
    json.string(model.name);
    json.out += ", ";
    json.key("mtllib");
    json.string(model.mtlLib);
    json.out += ",\n ";
    json.key("counts");
    json.out += "{\"vertices\": " + std::to_string(model.positions.size()) +
                ", \"texcoords\": " + std::to_string(model.texCoords.size()) +
                ", \"normals\": " + std::to_string(model.normals.size()) +
                ", \"faces\": " + std::to_string(model.faces.size()) + "}";
    if (geometry)
        writeGeometry(json, model);
    json.out += ",\n ";
    json.key("groups");
    json.array(model.groups, [&json](const std::unique_ptr<Group>& group) {
        json.out += '{';
        json.key("name");
        json.string(group->name);
        json.out += ", ";
        json.key("faces");
        json.indices(group->faceIndices);
        json.out += '}';
    });
    json.out += ",\n ";
    json.key("materials");
    json.array(model.materials, [&json](const Material& material) {
        json.out += '{';
        json.key("name");
        json.string(material.name);
        json.out += ", ";
        json.key("ambient");
        json.floats(material.ambient, 4);
        json.out += ", ";
        json.key("diffuse");
        json.floats(material.diffuse, 4);
        json.out += ", ";
        json.key("specular");
        json.floats(material.specular, 4);
        json.out += ", ";
        json.key("shininess");
        json.number(material.shininess);
        json.out += '}';
    });
    json.out += "}\n";
    // json.out is a member and not a local variable, so a plain return would copy the whole text;
    // the move avoids that.
    return std::move(json.out);
}

// The report shows control characters of names escaped: a name cannot forge a line of it.
void escapeNames(CModel& model) {
    model.name = escapedName(model.name);
    for (auto& group : model.groups)
        if (group)
            group->name = escapedName(group->name);
    for (Material& material : model.materials)
        material.name = escapedName(material.name);
}

void runInfo(const InfoOptions& options) {
    CModel model;
    // The plain read, without the vertex check, so a model with no vertices can still be reported
    // on.
    readObjOrFail(model, options.model);
    if (options.json) {
        std::cout << modelJson(model, options.geometry);
        return;
    }
    // Must come before loadReport, which puts the names into its text; afterwards a line break in
    // a name could not be told from the report's own.
    escapeNames(model);
    std::cout << displayReport(withUnixLineEnds(loadReport(model)));
}

} // namespace

void addInfoCommand(CLI::App& app) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* command = app.add_subcommand(
        "info", "Read an OBJ model and its MTL library as the GUI's load does and print the "
                "load report");
    command->add_option("model", options->model, "MODEL.obj")->required();
    CLI::Option* json = command->add_flag("--json", options->json, "print the model as JSON");
    // needs(json) makes the parser refuse --geometry without --json, so runInfo can ignore the
    // flag on the report path.
    command
        ->add_flag("--geometry", options->geometry,
                   "with --json: add positions, texcoords, normals and faces")
        ->needs(json);
    command->callback([options] { runInfo(*options); });
}

} // namespace kalvex::cli
