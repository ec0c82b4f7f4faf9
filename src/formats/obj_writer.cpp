#include "formats/obj_writer.h"

#include "base/fixed_text.h"
#include "base/parallel_for.h"
#include "formats/atomic_file.h"
#include "formats/name_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace kalvex {
namespace {

char* writeInt(char* p, int64_t value) {
    return std::to_chars(p, p + 24, value).ptr;
}

// Lines made in a small buffer of this thread's and appended to the piece a few kilobytes at a
// time: a call per number rather than per character, and the piece's bytes written once.
class LineBuffer {
public:
    LineBuffer(std::string& out, size_t expectedBytes) : out_(out) {
        out_.reserve(out_.size() + expectedBytes);
    }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { flush(); }
    // Where a line of at most `bytes` characters is written; end it with done().
    char* room(size_t bytes) {
        if (sizeof batch_ - used_ < bytes) {
            flush();
            if (sizeof batch_ < bytes) { // a face of thousands of corners
                large_.resize(bytes);
                return large_.data();
            }
        }
        return batch_ + used_;
    }
    void done(const char* end) {
        if (!large_.empty()) {
            out_.append(large_.data(), static_cast<size_t>(end - large_.data()));
            large_.clear();
            return;
        }
        used_ = static_cast<size_t>(end - batch_);
    }
    void text(std::string_view text) {
        flush();
        out_ += text;
    }

private:
    void flush() {
        out_.append(batch_, used_);
        used_ = 0;
    }

    std::string& out_;
    char batch_[16384];
    size_t used_ = 0;
    std::string large_;
};

void appendRecords(std::string& out, const std::vector<Vector3>& table, size_t begin, size_t end,
                   std::string_view keyword, bool withZ) {
    constexpr size_t kLineRoom = 8 + 3 * (kFixed6Room + 1) + 1;
    LineBuffer buffer(out, (end - begin) * (withZ ? 40 : 28));
    for (size_t i = begin; i < end; ++i) {
        const Vector3& record = table[i];
        char* p = buffer.room(kLineRoom);
        for (char c : keyword)
            *p++ = c;
        *p++ = ' ';
        p = writeFixed6(p, record.x);
        *p++ = ' ';
        p = writeFixed6(p, record.y);
        if (withZ) {
            *p++ = ' ';
            p = writeFixed6(p, record.z);
        }
        *p++ = '\n';
        buffer.done(p);
    }
}

void appendCount(std::string& out, size_t count, std::string_view what) {
    out += "# ";
    out += std::to_string(count);
    out += what;
}

// One face line. The shape comes from the model's tables; a face missing the indices the shape
// calls for is written with the ones it has, and never read past its lists.
void appendFace(LineBuffer& out, const Face& face, bool modelHasTexCoords, bool modelHasNormals) {
    constexpr size_t kItemRoom = 1 + 3 * 21; // three 64-bit numbers and their separators
    size_t corners = face.positionIndices.size();
    if (face.cornerCount >= 0 && static_cast<size_t>(face.cornerCount) < corners)
        corners = static_cast<size_t>(face.cornerCount);
    bool withTexCoords = modelHasTexCoords && face.texCoordIndices.size() >= corners;
    bool withNormals = modelHasNormals && face.normalIndices.size() >= corners;
    char* p = out.room(2 + corners * kItemRoom);
    *p++ = 'f';
    for (size_t j = 0; j < corners; ++j) {
        *p++ = ' ';
        p = writeInt(p, int64_t{face.positionIndices[j]} + 1);
        if (withTexCoords || withNormals)
            *p++ = '/';
        if (withTexCoords)
            p = writeInt(p, int64_t{face.texCoordIndices[j]} + 1);
        if (withNormals) {
            *p++ = '/';
            p = writeInt(p, int64_t{face.normalIndices[j]} + 1);
        }
    }
    *p++ = '\n';
    out.done(p);
}

// Faces [begin, end) of a group's list. The material last written is that of the face before
// `begin` in the list (none at the start), so pieces of one group can be made apart.
void appendGroupFaces(std::string& out, const CModel& model, const Group& group, size_t begin,
                      size_t end) {
    auto validFace = [&model](int32_t index) {
        return index >= 0 && static_cast<size_t>(index) < model.faces.size();
    };
    bool anyMaterialWritten = false;
    int32_t lastMaterial = 0;
    for (size_t k = begin; k-- > 0;)
        if (validFace(group.faceIndices[k])) {
            anyMaterialWritten = true;
            lastMaterial = model.faces[static_cast<size_t>(group.faceIndices[k])].materialIndex;
            break;
        }
    bool modelHasTexCoords = !model.texCoords.empty();
    bool modelHasNormals = !model.normals.empty();
    LineBuffer buffer(out, (end - begin) * 48);
    for (size_t k = begin; k < end; ++k) {
        int32_t faceIndex = group.faceIndices[k];
        if (!validFace(faceIndex))
            continue;
        const Face& face = model.faces[static_cast<size_t>(faceIndex)];
        if (!anyMaterialWritten || face.materialIndex != lastMaterial) {
            anyMaterialWritten = true;
            lastMaterial = face.materialIndex;
            if (face.materialIndex >= 0 &&
                static_cast<size_t>(face.materialIndex) < model.materials.size()) {
                buffer.text("usemtl ");
                const std::string& name =
                    model.materials[static_cast<size_t>(face.materialIndex)].name;
                // No copy unless the name must change: a switch may come every face.
                if (hasControlCharacters(name))
                    buffer.text(writtenName(name));
                else
                    buffer.text(name);
                buffer.text("\n");
            }
        }
        appendFace(buffer, face, modelHasTexCoords, modelHasNormals);
    }
}

// The file as pieces written one after the other; each piece is made on its own, so that the
// large tables are formatted side by side.
class PieceList {
public:
    void text(std::string piece) {
        jobs_.push_back([piece = std::move(piece)](std::string& out) { out = piece; });
    }
    // Pieces of up to kRangeSize entries of a table: make(out, begin, end).
    template <class Make> void ranges(size_t count, const Make& make) {
        for (size_t begin = 0; begin < count; begin += kRangeSize) {
            size_t end = std::min(count, begin + kRangeSize);
            jobs_.push_back([make, begin, end](std::string& out) { make(out, begin, end); });
            ++rangeJobs_;
        }
    }
    std::vector<std::string> make(int threads) const {
        std::vector<std::string> pieces(jobs_.size());
        forEachIndex(jobs_.size(), workers(threads), [&](size_t i) { jobs_[i](pieces[i]); });
        return pieces;
    }
    // Made while written: the text is never whole in memory.
    FileResult write(const std::string& path, int threads) const {
        return writeFileAtomically(
            path, jobs_.size(), [this](size_t i, std::string& out) { jobs_[i](out); },
            workers(threads));
    }
    size_t count() const { return jobs_.size(); }
    void makePiece(size_t i, std::string& out) const { jobs_[i](out); }
    // A small model is quicker made on this thread than threads are started.
    int workers(int threads) const { return rangeJobs_ > 1 ? threads : 1; }

private:
    static constexpr size_t kRangeSize = 65536;
    std::vector<std::function<void(std::string&)>> jobs_;
    size_t rangeJobs_ = 0;
};

std::string countLine(size_t count, std::string_view what) {
    std::string line;
    appendCount(line, count, what);
    return line;
}

void addRecordBlock(PieceList& pieces, const std::vector<Vector3>& table, std::string_view keyword,
                    bool withZ, std::string_view what) {
    pieces.ranges(table.size(), [&table, keyword, withZ](std::string& out, size_t b, size_t e) {
        appendRecords(out, table, b, e, keyword, withZ);
    });
    pieces.text(countLine(table.size(), what));
}

PieceList objPieceList(const CModel& model) {
    PieceList pieces;
    std::string header = "#Created by Kalvex\n\n";
    if (!model.mtlLib.empty())
        header += "mtllib " + writtenLibraryName(model.mtlLib) + "\n\n";
    pieces.text(std::move(header));
    addRecordBlock(pieces, model.positions, "v", true, " vertices\n\n");
    if (!model.texCoords.empty())
        addRecordBlock(pieces, model.texCoords, "vt", false, " texture vertices\n\n");
    if (!model.normals.empty())
        addRecordBlock(pieces, model.normals, "vn", true, " normal vertices\n\n");
    for (const auto& group : model.groups) {
        if (!group)
            continue;
        const Group& g = *group;
        pieces.text("g " + writtenName(g.name) + "\n");
        pieces.ranges(g.faceIndices.size(), [&model, &g](std::string& out, size_t b, size_t e) {
            appendGroupFaces(out, model, g, b, e);
        });
        pieces.text(countLine(g.faceIndices.size(), " elements\n"));
    }
    return pieces;
}

} // namespace

std::vector<std::string> objTextPieces(const CModel& model, int threads) {
    return objPieceList(model).make(threads > 0 ? threads : defaultThreadCount());
}

FileToWrite objFileToWrite(const CModel& model, std::string path) {
    auto pieces = std::make_shared<const PieceList>(objPieceList(model));
    FileToWrite file{std::move(path), {}};
    file.count = pieces->count();
    file.threads = pieces->workers(defaultThreadCount());
    file.make = [pieces](size_t i, std::string& out) {
        pieces->makePiece(i, out);
    };
    return file;
}

std::string objText(const CModel& model) {
    std::vector<std::string> pieces = objTextPieces(model);
    size_t size = 0;
    for (const std::string& piece : pieces)
        size += piece.size();
    std::string out;
    out.reserve(size);
    for (const std::string& piece : pieces)
        out += piece;
    return out;
}

FileResult writeObj(const CModel& model, const std::string& path) {
    FileResult result = objPieceList(model).write(path, defaultThreadCount());
    if (result && hasControlNames(model))
        warnOfReplacedNames(result, path);
    return result;
}

bool hasControlNames(const CModel& model) {
    bool found = hasControlCharacters(model.mtlLib);
    for (const auto& group : model.groups)
        found = found || (group && hasControlCharacters(group->name));
    for (const Material& material : model.materials)
        found = found || hasControlCharacters(material.name);
    return found;
}

} // namespace kalvex
