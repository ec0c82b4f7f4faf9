#include "formats/obj_reader.h"

#include "formats/mtl_reader.h"
#include "formats/text_scan.h"

#include <cstdint>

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

// Scans one token as sscanf with the shape's pattern would ("%d", "%d/%d", "%d//%d",
// "%d/%d/%d"): converts from the left and stops at the first part that does not match, leaving
// that part and those after it as they were.
void scanToken(std::string_view token, TokenShape shape, int32_t& v, int32_t& vt, int32_t& vn) {
    if (!consumeInt(token, v) || shape == TokenShape::V || !consumeChar(token, '/'))
        return;
    if (shape == TokenShape::VN) {
        if (consumeChar(token, '/'))
            consumeInt(token, vn);
        return;
    }
    if (!consumeInt(token, vt) || shape == TokenShape::VT || !consumeChar(token, '/'))
        return;
    consumeInt(token, vn);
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

// What pass 1 learns: the library line and the record counts (to size the tables once).
struct Survey {
    bool librarySeen = false;
    std::string libraryName;
    size_t positions = 0, normals = 0, texCoords = 0, faces = 0;
};

Survey surveyNames(CModel& model, std::string_view text) {
    Survey survey;
    LineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        Statement statement = splitStatement(line.text);
        if (statement.keyword.empty())
            continue;
        switch (statement.keyword[0]) {
        case 'v':
            if (statement.keyword.size() == 1)
                ++survey.positions;
            else if (statement.keyword[1] == 'n')
                ++survey.normals;
            else if (statement.keyword[1] == 't')
                ++survey.texCoords;
            break;
        case 'f':
            ++survey.faces;
            break;
        case 'g': {
            std::string_view name = statementName(statement);
            model.findOrAddGroup(name.empty() ? std::string_view(kNoName) : name);
            break;
        }
        case 'm': {
            // A bare library line names nothing and is skipped.
            std::string_view name = statementName(statement);
            if (!name.empty()) {
                survey.libraryName = std::string(name);
                survey.librarySeen = true;
            }
            break;
        }
        case 'u': {
            std::string_view name = statementName(statement);
            model.findOrAddMaterial(name.empty() ? std::string_view(kNoName) : name);
            break;
        }
        default:
            break;
        }
    }
    return survey;
}

// The geometry pass.
class GeometryReader {
public:
    GeometryReader(CModel& model, std::string_view source)
        : model_(model), source_(source), groupCount_(model.groups.size()),
          materialCount_(model.materials.size()) {}

    FileResult read(std::string_view text);

private:
    void readRecord(std::vector<Vector3>& table, const Statement& statement);
    void selectGroup(const Statement& statement);
    void selectMaterial(const Statement& statement);
    void readFace(const Statement& statement, int64_t lineNumber);
    bool collectCorners(std::string_view tokens);
    void storeFace();
    std::string where(int64_t lineNumber) const {
        return std::string(source_) + ":" + std::to_string(lineNumber) + ": ";
    }

    CModel& model_;
    std::string_view source_;
    size_t groupCount_;
    size_t materialCount_;
    Group* currentGroup_ = nullptr;
    int32_t currentMaterial_ = -1;
    // Corners of the face being read; reused so that each stored list is allocated once.
    TokenShape shape_ = TokenShape::V;
    std::vector<int32_t> positionScratch_, texCoordScratch_, normalScratch_;
    // Faces left out for an index outside its table.
    int64_t droppedFaces_ = 0;
    std::string firstDropped_;
};

FileResult GeometryReader::read(std::string_view text) {
    LineReader lines(text);
    TextLine line;
    while (lines.next(line)) {
        Statement statement = splitStatement(line.text);
        if (statement.keyword.empty())
            continue;
        switch (statement.keyword[0]) {
        case 'v':
            if (statement.keyword.size() == 1)
                readRecord(model_.positions, statement);
            else if (statement.keyword[1] == 'n')
                readRecord(model_.normals, statement);
            else if (statement.keyword[1] == 't')
                readRecord(model_.texCoords, statement);
            else
                return FileResult::failure(where(line.number) + "unsupported statement \"" +
                                           std::string(statement.keyword) + "\"");
            break;
        case 'g':
            selectGroup(statement);
            break;
        case 'u':
            selectMaterial(statement);
            break;
        case 'f':
            readFace(statement, line.number);
            break;
        default:
            break;
        }
    }
    FileResult result = FileResult::success();
    if (droppedFaces_ > 0)
        result.warnings.push_back(
            firstDropped_ + std::to_string(droppedFaces_) +
            (droppedFaces_ == 1 ? " face" : " faces") +
            " left out: an index lies outside the table read so far (the first on this line)");
    return result;
}

void GeometryReader::readRecord(std::vector<Vector3>& table, const Statement& statement) {
    float values[3] = {0.0f, 0.0f, 0.0f};
    scanFloats(statementName(statement), values, 3);
    table.push_back({values[0], values[1], values[2], false});
}

void GeometryReader::selectGroup(const Statement& statement) {
    std::string_view name = statementName(statement);
    currentGroup_ = name.empty() ? nullptr : model_.findGroup(name);
    if (!currentGroup_) // every named group exists since pass 1
        currentGroup_ = model_.findOrAddGroup(kNoName);
}

void GeometryReader::selectMaterial(const Statement& statement) {
    std::string_view name = statementName(statement);
    currentMaterial_ = name.empty() ? -1 : model_.findMaterial(name);
    if (currentMaterial_ < 0)
        currentMaterial_ = model_.findOrAddMaterial(kNoName);
}

void GeometryReader::readFace(const Statement& statement, int64_t lineNumber) {
    if (!collectCorners(statement.tail))
        return; // no vertex token: no face
    bool inside = true;
    for (int32_t& index : positionScratch_)
        inside = (index = tableIndex(index, model_.positions.size())) >= 0 && inside;
    for (int32_t& index : texCoordScratch_)
        inside = (index = tableIndex(index, model_.texCoords.size())) >= 0 && inside;
    for (int32_t& index : normalScratch_)
        inside = (index = tableIndex(index, model_.normals.size())) >= 0 && inside;
    if (!inside) {
        if (droppedFaces_++ == 0)
            firstDropped_ = where(lineNumber);
        return;
    }
    storeFace();
}

// Gathers the raw (file) numbers of every token; false when the line has none.
bool GeometryReader::collectCorners(std::string_view tokens) {
    positionScratch_.clear();
    texCoordScratch_.clear();
    normalScratch_.clear();
    std::string_view token = nextToken(tokens);
    if (token.empty())
        return false;
    shape_ = shapeOf(token);
    bool withTexCoords = shape_ == TokenShape::VT || shape_ == TokenShape::VTN;
    bool withNormals = shape_ == TokenShape::VN || shape_ == TokenShape::VTN;
    int32_t v = 0, vt = 0, vn = 0; // kept from token to token where one does not parse
    for (; !token.empty(); token = nextToken(tokens)) {
        scanToken(token, shape_, v, vt, vn);
        positionScratch_.push_back(v);
        if (withTexCoords)
            texCoordScratch_.push_back(vt);
        if (withNormals)
            normalScratch_.push_back(vn);
    }
    return true;
}

void GeometryReader::storeFace() {
    if (groupCount_ < 1 || !currentGroup_)
        currentGroup_ = model_.findOrAddGroup(kNoName);
    if (materialCount_ < 1 || currentMaterial_ < 0)
        currentMaterial_ = model_.findOrAddMaterial(kNoName);
    Face face;
    face.positionIndices.assign(positionScratch_.begin(), positionScratch_.end());
    face.texCoordIndices.assign(texCoordScratch_.begin(), texCoordScratch_.end());
    face.normalIndices.assign(normalScratch_.begin(), normalScratch_.end());
    face.materialIndex = currentMaterial_;
    face.cornerCount = static_cast<int32_t>(positionScratch_.size());
    currentGroup_->faceIndices.push_back(static_cast<int32_t>(model_.faces.size()));
    model_.faces.push_back(std::move(face));
}

} // namespace

FileResult parseObj(CModel& model, std::string_view text, std::string_view source,
                    const MtlLoader& loadMtl) {
    Survey survey = surveyNames(model, text);
    std::vector<std::string> libraryWarnings;
    if (survey.librarySeen && loadMtl)
        loadMtl(model, survey.libraryName, libraryWarnings);
    model.mtlLib = survey.librarySeen ? survey.libraryName : std::string();
    // Exact sizes: no table grows past what the file holds.
    model.positions.reserve(model.positions.size() + survey.positions);
    model.normals.reserve(model.normals.size() + survey.normals);
    model.texCoords.reserve(model.texCoords.size() + survey.texCoords);
    model.faces.reserve(model.faces.size() + survey.faces);
    FileResult result = GeometryReader(model, source).read(text);
    result.warnings.insert(result.warnings.begin(), libraryWarnings.begin(), libraryWarnings.end());
    return result;
}

FileResult readObj(CModel& model, const std::string& path) {
    std::string text;
    if (FileResult read = readWholeFile(path, text); !read)
        return read;
    model.name = std::string(fileNamePart(path));
    MtlLoader loadMtl = [&path](CModel& target, const std::string& libName,
                                std::vector<std::string>& warnings) {
        FileResult library = readMtlFile(target, path, libName);
        if (!library)
            warnings.push_back(library.error + " (the materials keep their default colours)");
    };
    return parseObj(model, text, path, loadMtl);
}

} // namespace kalvex
