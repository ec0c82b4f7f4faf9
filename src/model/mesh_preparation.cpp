#include "model/mesh_preparation.h"

#include "base/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvex {
namespace {

constexpr double kZeroThreshold = 1e-10;
// Below this many faces or vertices per thread, threads cost more than they save.
constexpr size_t kMinItemsPerThread = 16384;

// normalize(), here where the per-vertex loops can inline it.
inline void unitInPlace(Vector3& v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len <= kZeroThreshold)
        len = 1.0f;
    v.x /= len;
    v.y /= len;
    v.z /= len;
    if (std::fabs(v.x) < kZeroThreshold)
        v.x = 0.0f;
    if (std::fabs(v.y) < kZeroThreshold)
        v.y = 0.0f;
    if (std::fabs(v.z) < kZeroThreshold)
        v.z = 0.0f;
}

Vector3 sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 cross(const Vector3& e1, const Vector3& e2) {
    return {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

bool validPosition(const CModel& model, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < model.positions.size();
}

// A position index outside the table reads as the origin, so no table is read out of range.
const Vector3& positionOrOrigin(const CModel& model, int32_t index) {
    static const Vector3 origin;
    return validPosition(model, index) ? model.positions[static_cast<size_t>(index)] : origin;
}

Vector3 faceNormal(const CModel& model, const Face& face) {
    const auto& corners = face.positionIndices;
    const size_t n = corners.size();
    Vector3 sum;
    if (n <= 1)
        return sum;
    // Corners j, j + 1 and j + 2 around the face, each position looked up once.
    const Vector3* a = &positionOrOrigin(model, corners[0]);
    const Vector3* b = &positionOrOrigin(model, corners[1 % n]);
    for (size_t j = 0; j < n; ++j) {
        const size_t k = j + 2 < n ? j + 2 : j + 2 - n;
        const Vector3* c = &positionOrOrigin(model, corners[k]);
        Vector3 normal = cross(sub(*b, *a), sub(*c, *b));
        a = b;
        b = c;
        if (j == 0)
            sum = normal; // the accumulator starts as corner 0's raw normal
        unitInPlace(normal);
        sum = add(sum, normal);
        unitInPlace(sum);
    }
    return sum;
}

float length(const Vector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Whether a normal joins a cluster: smoothAngle > acos(n.c / (|n||c|)), the angle being 0 for a
// zero normal; a cosine outside -1..1 gives NaN, which no comparison accepts. Cosines clearly on
// one side of cos(smoothAngle) are decided without acos; the band around it takes the exact path.
struct AngleTest {
    explicit AngleTest(float smoothAngle)
        : angle(smoothAngle), cosLimit(std::cos(static_cast<double>(smoothAngle))),
          banded(smoothAngle > 0.01f && smoothAngle < 3.13f) {}

    bool within(const Vector3& n, const Vector3& clusterNormal) const {
        float p = length(n) * length(clusterNormal);
        if (p == 0.0f)
            return angle > 0.0f;
        float cosine = dot(n, clusterNormal) / p;
        if (!(cosine >= -1.0f && cosine <= 1.0f))
            return false;
        if (banded && cosine > cosLimit + kBand)
            return true;
        if (banded && cosine < cosLimit - kBand)
            return false;
        return angle > std::acos(cosine);
    }

    // Far wider than acosf's error, so the fast sides agree with the exact comparison.
    static constexpr double kBand = 1e-5;
    float angle;
    double cosLimit;
    bool banded;
};

Vector3 normalisedFaceNormal(const CModel& model, int32_t faceIndex) {
    Vector3 n;
    if (faceIndex >= 0 && static_cast<size_t>(faceIndex) < model.faceNormals.size())
        n = model.faceNormals[static_cast<size_t>(faceIndex)];
    unitInPlace(n);
    return n;
}

void clusterVertex(const CModel& model, const AngleTest& angleTest, VertexLink& link) {
    link.clusters.clear();
    link.corners[0].clusterIndex = 0;
    link.clusters.push_back({normalisedFaceNormal(model, link.corners[0].faceIndex)});
    for (size_t r = 1; r < link.corners.size(); ++r) {
        Vector3 n = normalisedFaceNormal(model, link.corners[r].faceIndex);
        bool matched = false;
        const size_t existing = link.clusters.size();
        // Joins every cluster within the angle, not just the first; each absorbs n.
        for (size_t k = 0; k < existing; ++k) {
            Vector3& normal = link.clusters[k].normal;
            if (!angleTest.within(n, normal))
                continue;
            link.corners[r].clusterIndex = static_cast<int32_t>(k);
            normal = add(normal, n);
            unitInPlace(normal);
            matched = true;
        }
        if (!matched) {
            link.corners[r].clusterIndex = static_cast<int32_t>(link.clusters.size());
            link.clusters.push_back({n});
        }
    }
}

// Exactly `size` empty links. Their memory is first touched by several threads: a fault per page
// of fresh memory costs several times the construction, which is left to one.
void sizeLinks(std::vector<VertexLink>& links, size_t size) {
    links.clear();
    links.reserve(size);
    auto* bytes = reinterpret_cast<unsigned char*>(links.data());
    const size_t total = size * sizeof(VertexLink);
    constexpr size_t kSlice = size_t{4} << 20;
    forEachIndex((total + kSlice - 1) / kSlice, defaultThreadCount(), [&](size_t i) {
        std::memset(bytes + i * kSlice, 0, std::min(kSlice, total - i * kSlice));
    });
    links.resize(size);
}

} // namespace

void normalize(Vector3& v) {
    unitInPlace(v);
}

void getBounds(const CModel& model, Vector3& min, Vector3& max) {
    if (model.positions.empty())
        return;
    min = max = model.positions[0];
    for (const Vector3& p : model.positions) {
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        min.z = std::min(min.z, p.z);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
        max.z = std::max(max.z, p.z);
    }
}

Vector3 boundsCentre(const CModel& model) {
    Vector3 min, max;
    getBounds(model, min, max);
    return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
}

void computeFaceNormals(CModel& model) {
    model.faceNormals.assign(model.faces.size(), Vector3{});
    forEachRange(model.faces.size(), kMinItemsPerThread, [&model](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            model.faceNormals[i] = faceNormal(model, model.faces[i]);
            model.faces[i].faceNormalIndex = static_cast<int32_t>(i);
        }
    });
}

void computeFaceNormals(CModel& model, const std::vector<int32_t>& faceIndices) {
    forEachRange(faceIndices.size(), kMinItemsPerThread, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            auto face = static_cast<size_t>(faceIndices[k]);
            model.faceNormals[face] = faceNormal(model, model.faces[face]);
            model.faces[face].faceNormalIndex = faceIndices[k];
        }
    });
}

void buildVertexLinks(CModel& model) {
    // A counting sort by vertex: each range of faces counts its corners per vertex, the counts of
    // the earlier ranges give each range its place in every list, and the ranges then fill their
    // places side by side. The lists come out by face then corner, as one pass gives them.
    const size_t vertexCount = model.positions.size();
    const size_t faceCount = model.faces.size();
    const size_t ranges =
        std::min(static_cast<size_t>(defaultThreadCount()), faceCount / kMinItemsPerThread + 1);
    const size_t step = (faceCount + ranges - 1) / std::max<size_t>(ranges, 1);
    // uses[r][v]: corners of vertex v in face range r; then where range r starts in v's list.
    std::vector<std::vector<uint32_t>> uses(ranges);
    forEachIndex(ranges, static_cast<int>(ranges), [&](size_t r) {
        uses[r].assign(vertexCount, 0);
        const size_t end = std::min(faceCount, (r + 1) * step);
        for (size_t i = r * step; i < end; ++i)
            for (int32_t v : model.faces[i].positionIndices)
                if (validPosition(model, v))
                    ++uses[r][static_cast<size_t>(v)];
    });
    sizeLinks(model.vertexLinks, vertexCount);
    forEachRange(vertexCount, kMinItemsPerThread, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            uint32_t total = 0;
            for (std::vector<uint32_t>& counts : uses) {
                const uint32_t own = counts[v];
                counts[v] = total;
                total += own;
            }
            model.vertexLinks[v].corners.resize(total);
        }
    });
    forEachIndex(ranges, static_cast<int>(ranges), [&](size_t r) {
        std::vector<uint32_t>& next = uses[r];
        const size_t end = std::min(faceCount, (r + 1) * step);
        for (size_t i = r * step; i < end; ++i)
            for (int32_t v : model.faces[i].positionIndices)
                if (validPosition(model, v)) {
                    const auto j = static_cast<size_t>(v);
                    model.vertexLinks[j].corners[next[j]++] = {static_cast<int32_t>(i), 0};
                }
    });
}

void computeSmoothNormals(CModel& model, bool changedOnly) {
    const AngleTest angleTest(model.smoothAngle);
    forEachRange(model.vertexLinks.size(), kMinItemsPerThread, [&](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v) {
            VertexLink& link = model.vertexLinks[v];
            if ((changedOnly && !link.changed) || link.corners.empty())
                continue;
            clusterVertex(model, angleTest, link);
        }
    });
}

void computeSmoothNormals(CModel& model, const std::vector<int32_t>& vertices) {
    const AngleTest angleTest(model.smoothAngle);
    forEachRange(vertices.size(), kMinItemsPerThread, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            VertexLink& link = model.vertexLinks[static_cast<size_t>(vertices[k])];
            if (!link.corners.empty())
                clusterVertex(model, angleTest, link);
        }
    });
}

void clearChangedFlags(CModel& model) {
    for (VertexLink& link : model.vertexLinks)
        link.changed = false;
}

Vector3 cornerNormal(const CModel& model, int32_t faceIndex, int32_t corner) {
    if (faceIndex < 0 || static_cast<size_t>(faceIndex) >= model.faces.size())
        return {};
    const Face& face = model.faces[static_cast<size_t>(faceIndex)];
    if (corner < 0 || static_cast<size_t>(corner) >= face.positionIndices.size())
        return {};
    int32_t v = face.positionIndices[static_cast<size_t>(corner)];
    if (v < 0 || static_cast<size_t>(v) >= model.vertexLinks.size())
        return {};
    const VertexLink& link = model.vertexLinks[static_cast<size_t>(v)];
    const CornerRef* found = nullptr;
    for (const CornerRef& ref : link.corners)
        if (ref.faceIndex == faceIndex)
            found = &ref;
    if (!found || found->clusterIndex < 0 ||
        static_cast<size_t>(found->clusterIndex) >= link.clusters.size())
        return {};
    Vector3 normal = link.clusters[static_cast<size_t>(found->clusterIndex)].normal;
    return normal;
}

} // namespace kalvex
