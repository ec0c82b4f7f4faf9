/*
 * Keeps model 2's buffer objects in step with the model, with the least writing that will do. A
 * refresh compares what the buffers were made from with what the model shows now, then returns at
 * once, rewrites the moved ranges, or builds afresh. The full build also records where the data of
 * a drawn face lies; the partial path depends on that layout staying fixed, so a face that changes
 * its vertex or index count sends the refresh back to a full build. Face data may be gathered on
 * several threads, but the GL calls stay on the caller's. Names are deleted directly while the
 * context is current, or parked on the viewer for a later paint.
 */
#include "view/scene_buffers.h"

#include "base/parallel_for.h"
#include "view/gl_buffers.h"

#include <algorithm>

namespace kalvex {
namespace {

// Below this many faces per thread a step's faces are gathered on one.
constexpr size_t kMinFacesPerThread = 16384;

// Consecutive dirty spans [begin, end), and where their data starts in the gathered arrays.
struct SpanRange {
    // Positions in ModelBuffers::spans, not face indices.
    size_t begin = 0;
    size_t end = 0;
    // Counted in vertices of three floats, while indexOffset counts single indices; both are
    // relative to the arrays of the piece that gathered the range.
    size_t vertexOffset = 0;
    size_t indexOffset = 0;
};

// Clean stretches up to this long between dirty ones are written with them: one call for a few
// more bytes is cheaper than two.
constexpr size_t kMergedGap = 32;

template <class T>
void upload(const BufferFunctions& gl, GLenum target, uint32_t name, const T* data, size_t count) {
    // The buffer stays bound afterwards; build and update unbind once after their last write.
    gl.bindBuffer(target, name);
    gl.bufferData(target, static_cast<GLsizeiptr>(count * sizeof(T)), data, GL_DYNAMIC_DRAW);
}

// `first` and `count` are in elements of T: positions go by whole vertices, colours and corner
// data by single floats, so those callers multiply by 3.
template <class T>
void uploadRange(const BufferFunctions& gl, GLenum target, uint32_t name, size_t first,
                 const T* data, size_t count) {
    if (count == 0)
        return;
    gl.bindBuffer(target, name);
    gl.bufferSubData(target, static_cast<GLintptr>(first * sizeof(T)),
                     static_cast<GLsizeiptr>(count * sizeof(T)), data);
}

// Visits the set stretches of `flags` as [begin, end), short clean gaps merged in, and clears them.
template <class Visit> void forEachDirtyRange(std::vector<uint8_t>& flags, Visit&& visit) {
    const auto begin = flags.begin();
    auto at = std::find(begin, flags.end(), uint8_t{1});
    while (at != flags.end()) {
        auto last = at; // last set flag of the range
        auto next = std::find(at + 1, flags.end(), uint8_t{1});
        // The distance between two set flags is one more than the clean flags between them, hence
        // the + 1. Flags set at 0 and 33 have 32 clean ones between and become [0, 34); set at 0
        // and 34 they give two ranges.
        while (next != flags.end() && static_cast<size_t>(next - last) <= kMergedGap + 1) {
            last = next;
            next = std::find(next + 1, flags.end(), uint8_t{1});
        }
        // Clearing here leaves the scratch all zero for the next step, which sets flags without
        // resetting the rest.
        std::fill(at, last + 1, uint8_t{0});
        visit(static_cast<size_t>(at - begin), static_cast<size_t>(last - begin) + 1);
        at = next;
    }
}

// Drops errors left by earlier GL calls, so that the check at the end of build speaks of its own
// uploads. The limit of 16 ends the loop even if glGetError keeps reporting one.
void clearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Expects `b` without names. On false the names already generated are still in `b`, and the caller
// has to delete them.
bool build(const CModel& model, ShadingMode shadingMode, const BufferFunctions& gl,
           ModelBuffers& b) {
    b.hasFaces = !model.faces.empty();
    b.hasPositions = !model.positions.empty();
    const FaceArrays faces = buildFaceArrays(model, shadingMode, &b.spans);
    const ElementArrays lines = b.hasFaces ? buildLineArrays(model) : ElementArrays{};
    const ElementArrays points = b.hasPositions ? buildPointArrays(model) : ElementArrays{};
    clearErrors();
    gl.genBuffers(ModelBuffers::count, b.names.data());
    upload(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::cornerPositions], faces.positions.data(),
           faces.positions.size());
    upload(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::cornerNormals], faces.normals.data(),
           faces.normals.size());
    upload(gl, GL_ELEMENT_ARRAY_BUFFER, b.names[ModelBuffers::triangles], faces.triangles.data(),
           faces.triangles.size());
    // The model's own table goes up in its own order, because the line and point elements index it
    // directly and updatePositions writes to it by vertex number.
    upload(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::positions], model.positions.data(),
           model.positions.size());
    upload(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::colours], points.colours.data(),
           points.colours.size());
    upload(gl, GL_ELEMENT_ARRAY_BUFFER, b.names[ModelBuffers::lines], lines.indices.data(),
           lines.indices.size());
    upload(gl, GL_ELEMENT_ARRAY_BUFFER, b.names[ModelBuffers::points], points.indices.data(),
           points.indices.size());
    // With a buffer left bound, GL would read later client array pointers, such as those of
    // display lists, as offsets into it.
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    b.runs = faces.runs;
    b.lineCount = lines.indices.size();
    b.pointCount = points.indices.size();
    b.shadingMode = shadingMode;
    b.positionCount = model.positions.size();
    b.faceCount = model.faces.size();
    b.spanOfFace.assign(model.faces.size(), -1);
    b.incremental = true;
    // The last span is an end mark without a face, so it is left out; writing k + 1 < size also
    // copes with an empty list, where size - 1 would wrap.
    for (size_t k = 0; k + 1 < b.spans.size(); ++k) {
        int32_t& span = b.spanOfFace[static_cast<size_t>(b.spans[k].faceIndex)];
        // A face drawn twice has two spans but room for one entry here. A partial write would miss
        // the other, so such a model is built afresh after every step.
        if (span >= 0)
            b.incremental = false;
        span = static_cast<int32_t>(k);
    }
    b.dirtyPositions.assign(model.positions.size(), 0);
    b.dirtySpans.assign(b.spans.empty() ? 0 : b.spans.size() - 1, 0);
    return glGetError() != GL_OUT_OF_MEMORY;
}

// Writes again the positions and colours of the moved vertices.
void updatePositions(const CModel& model, const Model2Moves& moves, const BufferFunctions& gl,
                     ModelBuffers& b) {
    // Flags rather than a list: a vertex named twice is written once, and neighbours join into one
    // call.
    for (const int32_t v : *moves.vertices)
        if (v >= 0 && static_cast<size_t>(v) < b.dirtyPositions.size())
            b.dirtyPositions[static_cast<size_t>(v)] = 1;
    std::vector<float> colours;
    forEachDirtyRange(b.dirtyPositions, [&](size_t begin, size_t end) {
        uploadRange(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::positions], begin,
                    model.positions.data() + begin, end - begin);
        colours.clear();
        appendPointColours(model, begin, end, colours);
        // Three floats per vertex: for vertices [10, 12) this writes six floats from float 30.
        uploadRange(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::colours], 3 * begin, colours.data(),
                    colours.size());
    });
}

// Writes again the face data of every face with a corner whose position, normal or cut may have
// changed: the faces around each vertex of the moved part (its clusters were computed again, and
// its faces' normals). False when a face's data no longer fits its span.
bool updateFaces(const CModel& model, const Model2Moves& moves, const BufferFunctions& gl,
                 ModelBuffers& b) {
    for (const int32_t v : moves.part->vertices()) {
        if (v < 0 || static_cast<size_t>(v) >= model.vertexLinks.size())
            continue;
        // A moved vertex affects the neighbouring faces too, so its corner links are followed to
        // each face that uses it. Faces that are not drawn have span -1 and are passed over.
        for (const CornerRef& corner : model.vertexLinks[static_cast<size_t>(v)].corners) {
            const auto face = static_cast<size_t>(corner.faceIndex);
            if (face < b.spanOfFace.size() && b.spanOfFace[face] >= 0)
                b.dirtySpans[static_cast<size_t>(b.spanOfFace[face])] = 1;
        }
    }
    std::vector<SpanRange> ranges;
    // Clean spans merged into a range are gathered again as well, which gives the same data from
    // the current model.
    forEachDirtyRange(b.dirtySpans, [&ranges](size_t begin, size_t end) {
        ranges.push_back({begin, end});
    });
    // Besides saving work, this keeps the upper bound of the clamp below from being 0, under its
    // lower bound of 1.
    if (ranges.empty())
        return true;
    // The faces are gathered side by side, each piece of ranges into its own arrays, and written
    // in order.
    size_t faces = 0;
    for (const SpanRange& range : ranges)
        faces += range.end - range.begin;
    // A range is not split, so there are at most as many pieces as ranges. With 40000 faces, 40000
    // / 16384 gives 2 pieces if there are two ranges and two threads.
    const size_t pieces =
        std::clamp<size_t>(faces / kMinFacesPerThread, 1,
                           std::min(ranges.size(), static_cast<size_t>(defaultThreadCount())));
    std::vector<FaceArrays> gathered(pieces);
    // Bytes, not vector<bool>: threads write neighbouring entries at once, and packed bits would
    // share memory.
    std::vector<uint8_t> fitted(pieces, 1);
    forEachIndex(pieces, static_cast<int>(pieces), [&](size_t piece) {
        PolygonTriangulator triangulator;
        std::vector<Vector3> drawnPositions;
        std::vector<int32_t> slots;
        FaceArrays& out = gathered[piece];
        // Whole-number shares that cover the ranges without gap or overlap: 5 ranges in 2 pieces
        // give [0, 2) and [2, 5).
        for (size_t r = piece * ranges.size() / pieces; r < (piece + 1) * ranges.size() / pieces;
             ++r) {
            SpanRange& range = ranges[r];
            range.vertexOffset = out.positions.size() / 3;
            range.indexOffset = out.triangles.size();
            // The span's firstVertex is passed, not the place in `out`, so the indices already fit
            // the full buffer.
            for (size_t k = range.begin; k < range.end; ++k)
                appendFaceCorners(model, b.spans[k].faceIndex, b.shadingMode,
                                  b.spans[k].firstVertex, out, triangulator, drawnPositions, slots);
            const FaceSpan& first = b.spans[range.begin];
            // For the last range this is the end mark, which is why build appends one.
            const FaceSpan& next = b.spans[range.end];
            if (out.positions.size() / 3 - range.vertexOffset !=
                    next.firstVertex - first.firstVertex ||
                out.triangles.size() - range.indexOffset != next.firstIndex - first.firstIndex)
                fitted[piece] = 0;
        }
    });
    // Checked before any face data is uploaded, since data of another size would run into the next
    // span. The caller then builds everything anew.
    if (std::find(fitted.begin(), fitted.end(), uint8_t{0}) != fitted.end())
        return false;
    // The split must match the gathering loop's exactly, because the offsets in a range refer to
    // its own piece's arrays.
    for (size_t piece = 0; piece < pieces; ++piece) {
        const FaceArrays& in = gathered[piece];
        for (size_t r = piece * ranges.size() / pieces; r < (piece + 1) * ranges.size() / pieces;
             ++r) {
            const SpanRange& range = ranges[r];
            const FaceSpan& first = b.spans[range.begin];
            const FaceSpan& next = b.spans[range.end];
            const size_t vertices = next.firstVertex - first.firstVertex;
            uploadRange(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::cornerPositions],
                        3 * size_t{first.firstVertex}, in.positions.data() + 3 * range.vertexOffset,
                        3 * vertices);
            uploadRange(gl, GL_ARRAY_BUFFER, b.names[ModelBuffers::cornerNormals],
                        3 * size_t{first.firstVertex}, in.normals.data() + 3 * range.vertexOffset,
                        3 * vertices);
            uploadRange(gl, GL_ELEMENT_ARRAY_BUFFER, b.names[ModelBuffers::triangles],
                        first.firstIndex, in.triangles.data() + range.indexOffset,
                        next.firstIndex - first.firstIndex);
        }
    }
    return true;
}

bool update(const CModel& model, const Model2Moves& moves, const BufferFunctions& gl,
            ModelBuffers& b) {
    updatePositions(model, moves, gl, b);
    const bool fitted = updateFaces(model, moves, gl, b);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return fitted;
}

// Needs the context current. Zeroing the names makes a second call harmless.
void deleteNames(const BufferFunctions& gl, ModelBuffers& b) {
    for (uint32_t& name : b.names)
        if (name != 0)
            gl.deleteBuffers(1, &name);
    b.names.fill(0);
}

} // namespace

bool refreshModelBuffers(CViewer& viewer, const CModel& model) {
    const BufferFunctions& gl = *viewer.bufferFunctions;
    const Model2Moves moves = model2Moves(viewer.doc);
    std::shared_ptr<ModelBuffers>& buffers = viewer.model2Buffers;
    // Steps are left out here: a differing step count alone can be caught up by a partial write,
    // while any of these differences needs a new build.
    const bool sameDrawing = buffers && buffers->generation == moves.generation &&
                             buffers->shadingMode == viewer.shadingMode &&
                             buffers->positionCount == model.positions.size() &&
                             buffers->faceCount == model.faces.size();
    if (sameDrawing && buffers->steps == moves.steps)
        return true;
    // The order matters: update dereferences the vertex list and writes to the buffers, so it
    // comes after the tests. When it returns false, control falls through to the full build, which
    // replaces whatever it wrote.
    if (sameDrawing && buffers->incremental && moves.vertices != nullptr &&
        update(model, moves, gl, *buffers)) {
        buffers->steps = moves.steps;
        ++buffers->updates;
        return true;
    }
    if (buffers)
        deleteNames(gl, *buffers);
    // A new object rather than a reused one, so that names, counts and `updates` start from their
    // defaults.
    buffers = std::make_shared<ModelBuffers>();
    buffers->generation = moves.generation;
    buffers->steps = moves.steps;
    if (build(model, viewer.shadingMode, gl, *buffers))
        return true;
    // Out of memory: the partly filled buffers are given back, and the cleared switch turns the
    // view to its display lists.
    deleteNames(gl, *buffers);
    buffers.reset();
    viewer.model2FromBuffers = false;
    return false;
}

void retireModelBuffers(CViewer& viewer) {
    if (!viewer.model2Buffers)
        return;
    // The names have to be saved before the reset, as ModelBuffers has no destructor that would
    // delete them.
    for (const uint32_t name : viewer.model2Buffers->names)
        if (name != 0)
            viewer.retiredBuffers.push_back(name);
    viewer.model2Buffers.reset();
}

void deleteRetiredBuffers(CViewer& viewer) {
    if (viewer.bufferFunctions && !viewer.retiredBuffers.empty())
        viewer.bufferFunctions->deleteBuffers(static_cast<GLsizei>(viewer.retiredBuffers.size()),
                                              viewer.retiredBuffers.data());
    // Emptied so that the next paint does not delete the same names again, by then perhaps in use
    // for new buffers.
    viewer.retiredBuffers.clear();
}

} // namespace kalvex
