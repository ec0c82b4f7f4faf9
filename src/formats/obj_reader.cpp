#include "formats/obj_reader.h"

#include "base/parallel_for.h"
#include "formats/chunked_text.h"
#include "formats/mtl_reader.h"
#include "formats/text_scan.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>

// The two passes run over chunks of whole lines, on several threads when the text is large.
// Pass 1 gathers, per chunk, the record counts and the g/mtllib/usemtl lines in order; replaying
// those in chunk order creates the groups and materials exactly as one pass over the file would,
// and the counts give each chunk of pass 2 its place in the tables and the table sizes that its
// negative indices count back from. The group and material current at the start of a chunk are
// the last ones selected before it. So the model is the same for any cutting, one chunk included.

namespace kalvex {
namespace {

// The shape of a face line's tokens, fixed by its first token.
enum class TokenShape { V, VT, VN, VTN };

bool consumeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// consumeInt for a face index. A number beyond the 32-bit range would wrap into a valid index
// (4294967297 to 1); it becomes the lowest int32_t instead, which lies outside every table.
bool consumeIndex(std::string_view& text, int32_t& value) {
    const std::string_view before = text;
    if (!consumeInt(text, value))
        return false;
    std::string_view number = before.substr(0, before.size() - text.size());
    if (number.size() < 10) // nine digits at most: no overflow
        return true;
    while (number.front() != '-' && (number.front() < '0' || number.front() > '9'))
        number.remove_prefix(1); // white space and '+', which from_chars does not take
    int32_t exact = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), exact).ec != std::errc())
        value = std::numeric_limits<int32_t>::min();
    return true;
}

// Scans one token as sscanf with the shape's pattern would ("%d", "%d/%d", "%d//%d",
// "%d/%d/%d"): converts from the left and stops at the first part that does not match, leaving
// that part and those after it as they were.
void scanToken(std::string_view token, TokenShape shape, int32_t& v, int32_t& vt, int32_t& vn) {
    if (!consumeIndex(token, v) || shape == TokenShape::V || !consumeChar(token, '/'))
        return;
    if (shape == TokenShape::VN) {
        if (consumeChar(token, '/'))
            consumeIndex(token, vn);
        return;
    }
    if (!consumeIndex(token, vt) || shape == TokenShape::VT || !consumeChar(token, '/'))
        return;
    consumeIndex(token, vn);
}

// How many of "%d/%d/%d" convert.
int countConversions(std::string_view token) {
    int32_t ignored = 0;
    int count = 0;
    if (!consumeInt(token, ignored))
        return count;
    for (++count; count < 3; ++count)
        if (!consumeChar(token, '/') || !consumeInt(token, ignored))
            break;
    return count;
}

TokenShape shapeOf(std::string_view firstToken) {
    if (firstToken.find("//") != std::string_view::npos)
        return TokenShape::VN;
    int count = countConversions(firstToken);
    return count == 3 ? TokenShape::VTN : count == 2 ? TokenShape::VT : TokenShape::V;
}

// 1-based, or negative to count back from the end of the table read so far; -1 when the result
// lies outside the table.
int32_t tableIndex(int32_t value, size_t tableSize) {
    int64_t index = static_cast<int64_t>(value) - 1;
    if (index < 0)
        index = static_cast<int64_t>(tableSize) + value;
    return index >= 0 && index < static_cast<int64_t>(tableSize) ? static_cast<int32_t>(index) : -1;
}

// What a statement is, by its first character (and the second for "v...").
enum class Kind { Other, Position, Normal, TexCoord, BadVertex, Face, Group, Library, Material };

Kind kindOf(std::string_view keyword) {
    switch (keyword[0]) {
    case 'v':
        if (keyword.size() == 1)
            return Kind::Position;
        return keyword[1] == 'n'   ? Kind::Normal
               : keyword[1] == 't' ? Kind::TexCoord
                                   : Kind::BadVertex;
    case 'f':
        return Kind::Face;
    case 'g':
        return Kind::Group;
    case 'm':
        return Kind::Library;
    case 'u':
        return Kind::Material;
    default:
        return Kind::Other;
    }
}

struct Counts {
    size_t positions = 0, normals = 0, texCoords = 0, faceLines = 0;
    int64_t lines = 0;
};

// A g, mtllib or usemtl line; an empty name is a line without one.
struct NameLine {
    Kind kind;
    std::string_view name;
};

// Pass 1 over one chunk.
struct ChunkSurvey {
    Counts counts;
    std::vector<NameLine> names;
    int64_t firstBadVertexLine = 0; // chunk-relative, 0: none
    std::string_view badKeyword;
    const NameLine* lastGroup = nullptr;
    const NameLine* lastMaterial = nullptr;
};

void surveyChunk(std::string_view text, ChunkSurvey& survey) {
    LineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        Statement statement = splitStatement(line.text);
        if (statement.keyword.empty())
            continue;
        switch (Kind kind = kindOf(statement.keyword)) {
        case Kind::Position:
            ++survey.counts.positions;
            break;
        case Kind::Normal:
            ++survey.counts.normals;
            break;
        case Kind::TexCoord:
            ++survey.counts.texCoords;
            break;
        case Kind::Face:
            ++survey.counts.faceLines;
            break;
        case Kind::BadVertex:
            if (survey.firstBadVertexLine == 0) {
                survey.firstBadVertexLine = line.number;
                survey.badKeyword = statement.keyword;
            }
            break;
        case Kind::Group:
        case Kind::Library:
        case Kind::Material:
            survey.names.push_back({kind, statementName(statement)});
            break;
        case Kind::Other:
            break;
        }
    }
    survey.counts.lines = line.number;
    for (const NameLine& name : survey.names) {
        if (name.kind == Kind::Group)
            survey.lastGroup = &name;
        else if (name.kind == Kind::Material)
            survey.lastMaterial = &name;
    }
}

// Where a chunk starts in the file and in the tables, and what is current there.
struct ChunkStart {
    Counts before;         // records and lines of the chunks before it
    int32_t group = -1;    // -1: no group selected yet
    int32_t material = -1; // -1: no material selected yet
};

// First-match name lookups over the finished group and material tables, safe to share between
// threads (the model's own lookups extend their index as they go).
class NameTables {
public:
    explicit NameTables(const CModel& model) {
        for (size_t i = 0; i < model.groups.size(); ++i)
            groups_.try_emplace(model.groups[i]->name, static_cast<int32_t>(i));
        for (size_t i = 0; i < model.materials.size(); ++i)
            materials_.try_emplace(model.materials[i].name, static_cast<int32_t>(i));
    }
    // A g line selects its group, a bare one "(NoName)"; all exist since pass 1.
    int32_t group(std::string_view name) const { return find(groups_, name); }
    // A usemtl line selects its material, else (bare, or unknown) "(NoName)".
    int32_t material(std::string_view name) const {
        int32_t found = name.empty() ? -1 : find(materials_, name);
        return found >= 0 ? found : find(materials_, kNoName);
    }

private:
    using Map = std::unordered_map<std::string_view, int32_t>;
    static int32_t find(const Map& map, std::string_view name) {
        auto it = map.find(name.empty() ? std::string_view(kNoName) : name);
        return it == map.end() ? -1 : it->second;
    }
    Map groups_;
    Map materials_;
};

// A face slot's group: an index, or one of these.
constexpr int32_t kNoGroupYet = -1; // before any g line: "(NoName)"
constexpr int32_t kEmptySlot = -2;  // an f line that stored no face

// Pass 2 over one chunk: records and faces go to their places in the pre-sized tables.
// Consecutive face slots that went to one group.
struct FaceRun {
    int32_t group;
    size_t firstSlot;
    size_t count;
    size_t offset = 0; // where the run starts in the group's face list
};

struct ChunkOutcome {
    int64_t droppedFaces = 0;
    int64_t firstDroppedLine = 0;
    size_t emptySlots = 0; // f lines that stored no face
    bool materialMissing = false;
    std::vector<FaceRun> runs;
};

class ChunkReader {
public:
    ChunkReader(CModel& model, const NameTables& names, const ChunkStart& start)
        : model_(model), names_(names), counts_(start.before), group_(start.group),
          material_(start.material) {}

    ChunkOutcome read(std::string_view text);

private:
    void readRecord(std::vector<Vector3>& table, size_t& count, const Statement& statement);
    void readFace(const Statement& statement, int64_t lineNumber);
    bool collectCorners(std::string_view tokens);
    bool resolveCorners();

    CModel& model_;
    const NameTables& names_;
    Counts counts_; // records read so far in the whole file, and the next face slot
    int32_t group_;
    int32_t material_;
    ChunkOutcome outcome_;
    // Corners of the face being read; reused so that each stored list is allocated once.
    std::vector<int32_t> positions_, texCoords_, normals_;
};

ChunkOutcome ChunkReader::read(std::string_view text) {
    LineReader lines(text, counts_.lines + 1);
    TextLine line;
    while (lines.next(line)) {
        Statement statement = splitStatement(line.text);
        if (statement.keyword.empty())
            continue;
        switch (kindOf(statement.keyword)) {
        case Kind::Position:
            readRecord(model_.positions, counts_.positions, statement);
            break;
        case Kind::Normal:
            readRecord(model_.normals, counts_.normals, statement);
            break;
        case Kind::TexCoord:
            readRecord(model_.texCoords, counts_.texCoords, statement);
            break;
        case Kind::Face:
            readFace(statement, line.number);
            break;
        case Kind::Group:
            group_ = names_.group(statementName(statement));
            break;
        case Kind::Material:
            material_ = names_.material(statementName(statement));
            break;
        case Kind::BadVertex: // refused after pass 1
        case Kind::Library:
        case Kind::Other:
            break;
        }
    }
    return outcome_;
}

void ChunkReader::readRecord(std::vector<Vector3>& table, size_t& count,
                             const Statement& statement) {
    float values[3] = {0.0f, 0.0f, 0.0f};
    scanNameFloats(statement.tail, values, 3);
    table[count++] = {values[0], values[1], values[2]};
}

void ChunkReader::readFace(const Statement& statement, int64_t lineNumber) {
    size_t slot = counts_.faceLines++;
    if (!collectCorners(statement.tail)) {
        ++outcome_.emptySlots; // no vertex token: no face
        return;
    }
    if (!resolveCorners()) {
        ++outcome_.emptySlots;
        if (outcome_.droppedFaces++ == 0)
            outcome_.firstDroppedLine = lineNumber;
        return;
    }
    Face& face = model_.faces[slot];
    face.positionIndices.assign(positions_.begin(), positions_.end());
    face.texCoordIndices.assign(texCoords_.begin(), texCoords_.end());
    face.normalIndices.assign(normals_.begin(), normals_.end());
    face.materialIndex = material_; // -1 (none yet) becomes "(NoName)" when the chunks are joined
    face.cornerCount = static_cast<int32_t>(positions_.size());
    outcome_.materialMissing = outcome_.materialMissing || material_ < 0;
    std::vector<FaceRun>& runs = outcome_.runs;
    if (!runs.empty() && runs.back().group == group_ &&
        runs.back().firstSlot + runs.back().count == slot)
        ++runs.back().count;
    else
        runs.push_back({group_, slot, 1});
}

// Gathers the raw (file) numbers of every token; false when the line has none.
bool ChunkReader::collectCorners(std::string_view tokens) {
    positions_.clear();
    texCoords_.clear();
    normals_.clear();
    std::string_view token = nextToken(tokens);
    if (token.empty())
        return false;
    TokenShape shape = shapeOf(token);
    bool withTexCoords = shape == TokenShape::VT || shape == TokenShape::VTN;
    bool withNormals = shape == TokenShape::VN || shape == TokenShape::VTN;
    int32_t v = 0, vt = 0, vn = 0; // kept from token to token where one does not parse
    for (; !token.empty(); token = nextToken(tokens)) {
        scanToken(token, shape, v, vt, vn);
        positions_.push_back(v);
        if (withTexCoords)
            texCoords_.push_back(vt);
        if (withNormals)
            normals_.push_back(vn);
    }
    return true;
}

// File numbers to table indices, against the tables as read so far; false when one lies outside.
bool ChunkReader::resolveCorners() {
    bool inside = true;
    for (int32_t& index : positions_)
        inside = (index = tableIndex(index, counts_.positions)) >= 0 && inside;
    for (int32_t& index : texCoords_)
        inside = (index = tableIndex(index, counts_.texCoords)) >= 0 && inside;
    for (int32_t& index : normals_)
        inside = (index = tableIndex(index, counts_.normals)) >= 0 && inside;
    return inside;
}

int threadCount(const ObjReadOptions& options) {
    return options.threads > 0 ? options.threads : defaultThreadCount();
}

// Creates the groups and materials in order of first mention, as one pass over the file would;
// gives the library line (the last one that names a library) and each chunk's start.
std::vector<ChunkStart> replayNames(CModel& model, const std::vector<ChunkSurvey>& surveys,
                                    bool& librarySeen, std::string& libraryName, Counts& total) {
    for (const ChunkSurvey& survey : surveys)
        for (const NameLine& line : survey.names) {
            std::string_view name = line.name.empty() ? std::string_view(kNoName) : line.name;
            if (line.kind == Kind::Group) {
                model.findOrAddGroup(name);
            } else if (line.kind == Kind::Material) {
                model.findOrAddMaterial(name);
            } else if (!line.name.empty()) { // a bare library line names nothing
                libraryName = std::string(line.name);
                librarySeen = true;
            }
        }
    std::vector<ChunkStart> starts(surveys.size());
    total = {};
    for (size_t i = 0; i < surveys.size(); ++i) {
        starts[i].before = total;
        const Counts& counts = surveys[i].counts;
        total.positions += counts.positions;
        total.normals += counts.normals;
        total.texCoords += counts.texCoords;
        total.faceLines += counts.faceLines;
        total.lines += counts.lines;
    }
    return starts;
}

// The group and material current where each chunk starts (needs the library's materials).
void carrySelections(std::vector<ChunkStart>& starts, const std::vector<ChunkSurvey>& surveys,
                     const NameTables& names) {
    int32_t group = -1, material = -1;
    for (size_t i = 0; i < surveys.size(); ++i) {
        starts[i].group = group;
        starts[i].material = material;
        if (surveys[i].lastGroup)
            group = names.group(surveys[i].lastGroup->name);
        if (surveys[i].lastMaterial)
            material = names.material(surveys[i].lastMaterial->name);
    }
}

int32_t groupIndexOf(const CModel& model, const Group* group) {
    for (size_t i = model.groups.size(); i-- > 0;) // a new group is the last one
        if (model.groups[i].get() == group)
            return static_cast<int32_t>(i);
    return -1;
}

// joinFaces where every f line stored a face (the usual case): each face keeps its slot, and the
// runs of faces fill their groups' lists side by side.
void joinWholeFaces(CModel& model, std::vector<ChunkOutcome>& outcomes, int threads) {
    int32_t noNameGroup = -1, noNameMaterial = -1;
    for (const ChunkOutcome& outcome : outcomes) {
        for (const FaceRun& run : outcome.runs)
            if (run.group == kNoGroupYet && noNameGroup < 0)
                noNameGroup = groupIndexOf(model, model.findOrAddGroup(kNoName));
        if (outcome.materialMissing && noNameMaterial < 0)
            noNameMaterial = model.findOrAddMaterial(kNoName);
    }
    std::vector<size_t> groupSizes(model.groups.size(), 0);
    for (ChunkOutcome& outcome : outcomes)
        for (FaceRun& run : outcome.runs) {
            if (run.group == kNoGroupYet)
                run.group = noNameGroup;
            run.offset = groupSizes[static_cast<size_t>(run.group)];
            groupSizes[static_cast<size_t>(run.group)] += run.count;
        }
    for (size_t g = 0; g < model.groups.size(); ++g)
        model.groups[g]->faceIndices.resize(groupSizes[g]);
    forEachIndex(outcomes.size(), threads, [&](size_t i) {
        for (const FaceRun& run : outcomes[i].runs) {
            int32_t* list = model.groups[static_cast<size_t>(run.group)]->faceIndices.data();
            for (size_t k = 0; k < run.count; ++k)
                list[run.offset + k] = static_cast<int32_t>(run.firstSlot + k);
        }
        if (outcomes[i].materialMissing) {
            size_t begin = outcomes[i].runs.front().firstSlot;
            size_t end = outcomes[i].runs.back().firstSlot + outcomes[i].runs.back().count;
            for (size_t slot = begin; slot < end; ++slot)
                if (model.faces[slot].materialIndex < 0)
                    model.faces[slot].materialIndex = noNameMaterial;
        }
    });
}

// The group of every face slot, kEmptySlot where the f line stored no face: only the rare
// join with gaps needs it, so it is made from the runs rather than kept during the read.
std::vector<int32_t> slotGroupsOf(const std::vector<ChunkOutcome>& outcomes, size_t slots) {
    std::vector<int32_t> groups(slots, kEmptySlot);
    for (const ChunkOutcome& outcome : outcomes)
        for (const FaceRun& run : outcome.runs)
            std::fill_n(groups.begin() + static_cast<std::ptrdiff_t>(run.firstSlot), run.count,
                        run.group);
    return groups;
}

// Closes the gaps of f lines that stored no face, gives faces read before any g line or usemtl
// line "(NoName)" (created now, after the named ones), and fills the groups' face lists in
// reading order.
void joinFaces(CModel& model, const std::vector<int32_t>& slotGroups) {
    int32_t noNameGroup = -1;
    std::vector<size_t> groupSizes(model.groups.size() + 1, 0);
    bool materialMissing = false;
    for (size_t slot = 0; slot < slotGroups.size(); ++slot) {
        int32_t group = slotGroups[slot];
        if (group == kEmptySlot)
            continue;
        if (group == kNoGroupYet && noNameGroup < 0) {
            noNameGroup = groupIndexOf(model, model.findOrAddGroup(kNoName));
            groupSizes.resize(model.groups.size(), 0);
        }
        ++groupSizes[static_cast<size_t>(group == kNoGroupYet ? noNameGroup : group)];
        materialMissing = materialMissing || model.faces[slot].materialIndex < 0;
    }
    int32_t noNameMaterial = materialMissing ? model.findOrAddMaterial(kNoName) : -1;
    for (size_t g = 0; g < model.groups.size(); ++g)
        model.groups[g]->faceIndices.reserve(model.groups[g]->faceIndices.size() + groupSizes[g]);
    size_t stored = 0;
    for (size_t slot = 0; slot < slotGroups.size(); ++slot) {
        int32_t group = slotGroups[slot];
        if (group == kEmptySlot)
            continue;
        if (stored != slot)
            model.faces[stored] = std::move(model.faces[slot]);
        Face& face = model.faces[stored];
        if (face.materialIndex < 0)
            face.materialIndex = noNameMaterial;
        size_t owner = static_cast<size_t>(group == kNoGroupYet ? noNameGroup : group);
        model.groups[owner]->faceIndices.push_back(static_cast<int32_t>(stored));
        ++stored;
    }
    model.faces.resize(stored);
    if (model.faces.capacity() > stored + stored / 8)
        model.faces.shrink_to_fit(); // many f lines stored nothing
}

} // namespace

FileResult parseObj(CModel& model, std::string_view text, std::string_view source,
                    const MtlLoader& loadMtl, const ObjReadOptions& options) {
    // The tables are filled in place from the counts of the text: start from empty ones.
    std::string name = std::move(model.name);
    model.clear();
    model.name = std::move(name);
    std::string withLineFeeds;
    text = plainLines(text, withLineFeeds);
    const int threads = threadCount(options);
    std::vector<std::string_view> chunks = wholeLineChunks(text, options.chunkBytes);
    std::vector<ChunkSurvey> surveys(chunks.size());
    forEachIndex(chunks.size(), threads, [&](size_t i) { surveyChunk(chunks[i], surveys[i]); });

    bool librarySeen = false;
    std::string libraryName;
    Counts total;
    std::vector<ChunkStart> starts = replayNames(model, surveys, librarySeen, libraryName, total);
    for (size_t i = 0; i < surveys.size(); ++i)
        if (surveys[i].firstBadVertexLine > 0)
            return FileResult::failure(
                std::string(source) + ":" +
                std::to_string(starts[i].before.lines + surveys[i].firstBadVertexLine) +
                ": unsupported statement \"" + std::string(surveys[i].badKeyword) + "\"");

    std::vector<std::string> libraryWarnings;
    if (librarySeen && loadMtl)
        loadMtl(model, libraryName, libraryWarnings);
    model.mtlLib = librarySeen ? libraryName : std::string();

    NameTables names(model);
    carrySelections(starts, surveys, names);
    sizeForFilling(model.positions, total.positions, threads);
    sizeForFilling(model.normals, total.normals, threads);
    sizeForFilling(model.texCoords, total.texCoords, threads);
    sizeForFilling(model.faces, total.faceLines, threads);
    std::vector<ChunkOutcome> outcomes(chunks.size());
    forEachIndex(chunks.size(), threads, [&](size_t i) {
        outcomes[i] = ChunkReader(model, names, starts[i]).read(chunks[i]);
    });
    size_t emptySlots = 0;
    for (const ChunkOutcome& outcome : outcomes)
        emptySlots += outcome.emptySlots;
    if (emptySlots == 0)
        joinWholeFaces(model, outcomes, threads);
    else
        joinFaces(model, slotGroupsOf(outcomes, total.faceLines));

    FileResult result = FileResult::success();
    result.warnings = std::move(libraryWarnings);
    int64_t dropped = 0, firstLine = 0;
    for (const ChunkOutcome& outcome : outcomes) {
        if (firstLine == 0)
            firstLine = outcome.firstDroppedLine;
        dropped += outcome.droppedFaces;
    }
    if (dropped > 0)
        result.warnings.push_back(std::string(source) + ":" + std::to_string(firstLine) + ": " +
                                  std::to_string(dropped) + (dropped == 1 ? " face" : " faces") +
                                  " left out: an index lies outside the table read so far (the "
                                  "first on this line)");
    return result;
}

FileResult readObj(CModel& model, const std::string& path) {
    FileBytes file;
    if (FileResult read = readWholeFile(path, file, threadCount({})); !read)
        return read;
    model.name = std::string(fileNamePart(path));
    MtlLoader loadMtl = [&path](CModel& target, const std::string& libName,
                                std::vector<std::string>& warnings) {
        FileResult library = readMtlFile(target, path, libName);
        if (!library)
            warnings.push_back(library.error + " (the materials keep their default colours)");
    };
    return parseObj(model, file.text(), path, loadMtl);
}

} // namespace kalvex
