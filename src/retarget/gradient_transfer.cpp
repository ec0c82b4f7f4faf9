/*
 * Carries one mesh's displacements over to another of the same topology by solving a sparse
 * least-squares system over triangles. The constructor does the work that every record shares: it
 * cuts faces into triangles, indexes them by vertex, prepares a frame for those near moved
 * vertices and labels the connected parts. Each call of transfer then picks its free vertices,
 * sums one small stiffness block and right-hand side per sound triangle, anchors what the
 * gradients leave undetermined, and factorises and solves for x, y and z together. Transfer only
 * reads the prepared members, and its scratch arrays are local to the call.
 */
#include "retarget/gradient_transfer.h"

#include "base/parallel_for.h"
#include "model/polygon_triangulation.h"
#include "retarget/local_frames.h"

#include <Eigen/Dense>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace kalvex {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// Widens to double before any subtraction, so that edges and cross products are not formed in
// float.
Vector3d toEigen(const Vector3& p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
}

// [e1 e2 n] of a triangle, n the unit normal scaled by sqrt(|e1 x e2|); false without an area.
bool edgeMatrix(const Vector3d& a, const Vector3d& b, const Vector3d& c, Matrix3d& m) {
    const Vector3d e1 = b - a, e2 = c - a;
    const Vector3d cross = e1.cross(e2);
    const double length = cross.norm();
    // Written as a negated comparison so that a NaN length is refused too. On false, m is left
    // unwritten and the caller must fill it or skip the triangle.
    if (!(length > 0) || !std::isfinite(length))
        return false;
    m.col(0) = e1;
    m.col(1) = e2;
    // Dividing by the square root gives the third column the length sqrt(|e1 x e2|), which grows
    // linearly with the triangle, as the edges do. Edges of 2 and 3 at a right angle give a cross
    // product of length 6 and a column of length about 2.45; doubling both edges gives 24 and
    // about 4.9, so a uniform scale stays a uniform scale in V1 V0^-1.
    m.col(2) = cross / std::sqrt(length);
    return true;
}

// The rotation of the polar decomposition.
Matrix3d rotationPart(const Matrix3d& a) {
    const Eigen::JacobiSVD<Matrix3d> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Matrix3d fix = Matrix3d::Identity();
    // U V^T can be a reflection. Flipping the last axis, which belongs to the smallest singular
    // value, gives determinant +1 with the least change to the fit.
    fix(2, 2) = (svd.matrixU() * svd.matrixV().transpose()).determinant() < 0 ? -1.0 : 1.0;
    return svd.matrixU() * fix * svd.matrixV().transpose();
}

// Reads row-major values through (i, j), so Eigen's own column-major storage does not matter:
// values[5] is m(1, 2). It must keep the same layout as store.
template <class Array> Matrix3d matrixOf(const Array& values) {
    Matrix3d m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = values[static_cast<size_t>(3 * i + j)];
    return m;
}

template <class Array> void store(const Matrix3d& m, Array& values) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            values[static_cast<size_t>(3 * i + j)] = m(i, j);
}

// False for a displacement with an infinite or NaN component as well, so such a vertex does not
// count as moved.
bool nonZero(const Vector3& d) {
    return (d.x != 0 || d.y != 0 || d.z != 0) && std::isfinite(d.x) && std::isfinite(d.y) &&
           std::isfinite(d.z);
}

// Halves the path while climbing: each visited vertex is pointed at its grandparent. With 5→3→1→0,
// a search from 5 sets 5→1, steps to 1 and returns 0. A root is its own parent, which ends the
// loop.
int32_t findRoot(std::vector<int32_t>& parent, int32_t v) {
    while (parent[static_cast<size_t>(v)] != v) {
        parent[static_cast<size_t>(v)] =
            parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        v = parent[static_cast<size_t>(v)];
    }
    return v;
}

// How strongly an anchored vertex of a part moved entirely is held, relative to its own
// stiffness: enough to fix the part's place, too little to bend it.
constexpr double kAnchorWeight = 1e-4;

} // namespace

// The steps depend on their order: the vertex index needs the triangle list, the reachable set
// needs the vertex index, the frames need the corner maps, and the parts need to know which frames
// are sound.
GradientTransfer::GradientTransfer(const CModel& source, const CModel& target,
                                   const std::vector<uint8_t>& moved, const LocalFrames& frames)
    : source_(source), target_(target), localFrames_(frames) {
    const size_t count = source.positions.size();
    // The source's triangulation serves both meshes: their triangles must be the same.
    PolygonTriangulator triangulator;
    std::vector<int32_t> slots;
    for (const Face& face : source.faces) {
        const auto& c = face.positionIndices;
        slots.clear();
        triangulator.triangulateFace(source, face, slots);
        for (size_t k = 0; k + 2 < slots.size(); k += 3) {
            const std::array<int32_t, 3> corners{c[static_cast<size_t>(slots[k])],
                                                 c[static_cast<size_t>(slots[k + 1])],
                                                 c[static_cast<size_t>(slots[k + 2])]};
            // Corners are checked once here; later code uses them as indices into the per-vertex
            // arrays without another check. A triangle that repeats a corner has no area and is
            // dropped as well.
            const bool valid = std::all_of(corners.begin(), corners.end(), [&](int32_t v) {
                return v >= 0 && static_cast<size_t>(v) < count;
            });
            if (valid && corners[0] != corners[1] && corners[1] != corners[2] &&
                corners[0] != corners[2])
                triangles_.push_back({corners, -1});
        }
    }

    // Counts are stored one place ahead so that the running sum turns them into start offsets.
    // Triangles (0,1,2) and (0,2,3) over four vertices give counts 0,2,1,2,1 and offsets
    // 0,2,3,5,6, so vertex 2 owns entries 3 and 4.
    trianglesBegin_.assign(count + 1, 0);
    for (const Triangle& t : triangles_)
        for (int32_t v : t.corners)
            ++trianglesBegin_[static_cast<size_t>(v) + 1];
    std::partial_sum(trianglesBegin_.begin(), trianglesBegin_.end(), trianglesBegin_.begin());
    trianglesOf_.resize(trianglesBegin_[count]);
    // A copy of the offsets is advanced while filling, because trianglesBegin_ itself must keep
    // the starts.
    std::vector<size_t> cursor(trianglesBegin_.begin(), trianglesBegin_.end() - 1);
    for (size_t k = 0; k < triangles_.size(); ++k)
        for (int32_t v : triangles_[k].corners)
            trianglesOf_[cursor[static_cast<size_t>(v)]++] = static_cast<int32_t>(k);

    // Only the triangles a record can reach are prepared: those with a corner that a moved
    // vertex frees (itself, or a corner of one of its triangles).
    std::vector<uint8_t> reachable(count, 0);
    for (size_t v = 0; v < count && v < moved.size(); ++v)
        if (moved[v]) {
            reachable[v] = 1;
            forTriangles(static_cast<int32_t>(v), [&](const Triangle& t) {
                for (int32_t c : t.corners)
                    reachable[static_cast<size_t>(c)] = 1;
            });
        }
    std::vector<int32_t> prepared;
    // One reachable corner is enough: transfer assembles every sound triangle that touches a free
    // vertex, including those whose other corners stay fixed, and these need a frame too.
    for (size_t k = 0; k < triangles_.size(); ++k)
        if (std::any_of(triangles_[k].corners.begin(), triangles_[k].corners.end(),
                        [&](int32_t c) { return reachable[static_cast<size_t>(c)] != 0; })) {
            triangles_[k].frame = static_cast<int32_t>(prepared.size());
            prepared.push_back(static_cast<int32_t>(k));
        }
    // The neighbourhoods' linear maps at the prepared triangles' corners.
    std::vector<int32_t> corners;
    // The slots remove duplicates, so a corner shared by several triangles has its map computed
    // once, in a single batch.
    mapSlot_.assign(count, -1);
    for (int32_t k : prepared)
        for (int32_t c : triangles_[static_cast<size_t>(k)].corners)
            if (mapSlot_[static_cast<size_t>(c)] < 0) {
                mapSlot_[static_cast<size_t>(c)] = static_cast<int32_t>(corners.size());
                corners.push_back(c);
            }
    const std::vector<LocalFrame> cornerFrames = frames.at(corners);
    vertexMaps_.resize(corners.size());
    for (size_t k = 0; k < corners.size(); ++k)
        vertexMaps_[k] = cornerFrames[k].linear;
    frames_.resize(prepared.size());
    // Each index writes only its own entry of frames_, which is sized beforehand, and everything
    // else is read, so the ranges need no locking.
    forEachRange(prepared.size(), 1024, [&](size_t begin, size_t end) {
        for (size_t f = begin; f < end; ++f) {
            const Triangle& t = triangles_[static_cast<size_t>(prepared[f])];
            TriangleFrame& frame = frames_[f];
            std::array<Vector3d, 3> s, w;
            for (size_t c = 0; c < 3; ++c) {
                s[c] = toEigen(source.positions[static_cast<size_t>(t.corners[c])]);
                w[c] = toEigen(target.positions[static_cast<size_t>(t.corners[c])]);
            }
            Matrix3d v0, w0;
            // Skipping leaves sound at false, which keeps the triangle out of both the part
            // labelling and the system.
            if (!edgeMatrix(s[0], s[1], s[2], v0) || !edgeMatrix(w[0], w[1], w[2], w0))
                continue;
            const Matrix3d v0inverse = v0.inverse();
            Matrix3d map = Matrix3d::Zero();
            for (int32_t c : t.corners)
                map +=
                    matrixOf(vertexMaps_[static_cast<size_t>(mapSlot_[static_cast<size_t>(c)])]) /
                    3.0;
            // Where the corners' maps cancel (a fold between them), the triangle's own rotation.
            if (!map.allFinite() ||
                !(std::fabs(map.determinant()) > 1e-6 * std::pow(map.norm(), 3)))
                map = rotationPart(w0 * v0inverse);
            const Matrix3d mapInverse = map.inverse();
            const Vector3d e1 = w[1] - w[0], e2 = w[2] - w[0];
            const double g11 = e1.dot(e1), g12 = e1.dot(e2), g22 = e2.dot(e2);
            // Determinant of the Gram matrix of the target's edges, equal to the squared doubled
            // area. Edges (2,0,0) and (0,3,0) give g11 = 4, g12 = 0, g22 = 9 and det = 36, hence a
            // metric of 0.25, 0, 0.111 and an area of 3. For a sliver it can round to zero even
            // though edgeMatrix accepted the triangle, so it is tested again.
            const double det = g11 * g22 - g12 * g12;
            if (!(det > 0) || !v0inverse.allFinite() || !map.allFinite() || !mapInverse.allFinite())
                continue;
            store(v0inverse, frame.v0inverse);
            store(map, frame.map);
            store(mapInverse, frame.mapInverse);
            frame.edges = {e1.x(), e1.y(), e1.z(), e2.x(), e2.y(), e2.z()};
            frame.metric = {g22 / det, -g12 / det, g11 / det};
            frame.area = 0.5 * std::sqrt(det);
            frame.sound = true;
        }
    });

    std::vector<int32_t> parent(count);
    std::iota(parent.begin(), parent.end(), 0);
    // Parts joined by sound triangles only: a part joined to the rest by triangles without an
    // area alone would leave the system singular. A part that no record reaches is cut into
    // pieces here (its triangles are not prepared), which no record sees.
    for (const Triangle& t : triangles_)
        for (size_t c = 1; c < 3 && sound(t); ++c) {
            // The smaller root always wins, so a part is named by its lowest vertex. partSize_ is
            // indexed by that name and stays 0 at the other vertices.
            const int32_t a = findRoot(parent, t.corners[0]), b = findRoot(parent, t.corners[c]);
            if (a != b)
                parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        }
    part_.resize(count);
    partSize_.assign(count, 0);
    for (size_t v = 0; v < count; ++v) {
        part_[v] = findRoot(parent, static_cast<int32_t>(v));
        ++partSize_[static_cast<size_t>(part_[v])];
    }
}

// Builds the normal equations of the least-squares problem for the displacements of the free
// vertices and solves them. d is indexed by vertex without a check, so it must hold an entry for
// each source vertex.
std::vector<Vector3> GradientTransfer::transfer(const std::vector<Vector3>& d,
                                                const Anchors& anchors) const {
    const size_t count = source_.positions.size();
    std::vector<Vector3> result(count);
    // The free vertices: moved, or sharing a triangle with a moved one; local numbers in vertex
    // order.
    std::vector<int32_t> local(count, -1);
    // Marks with 0 first and numbers afterwards, since a vertex can be reached from several moved
    // neighbours.
    for (size_t v = 0; v < count; ++v) {
        if (!nonZero(d[v]))
            continue;
        local[v] = 0;
        for (size_t k = trianglesBegin_[v]; k < trianglesBegin_[v + 1]; ++k)
            for (int32_t c : triangles_[static_cast<size_t>(trianglesOf_[k])].corners)
                local[static_cast<size_t>(c)] = 0;
    }
    std::vector<int32_t> free;
    for (size_t v = 0; v < count; ++v)
        if (local[v] == 0) {
            local[v] = static_cast<int32_t>(free.size());
            free.push_back(static_cast<int32_t>(v));
        }
    if (free.empty())
        return result;
    const auto m = static_cast<Eigen::Index>(free.size());

    // Each triangle with a free corner once, at its first free corner. The unknowns are the
    // displacements, so a triangle no corner of which moves wants its own edges and adds nothing
    // to the right-hand side.
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(free.size() * 8);
    // A zero on every diagonal makes the entry exist even for a vertex that no sound triangle
    // touches; the anchoring below reads and raises it in place.
    for (Eigen::Index i = 0; i < m; ++i)
        entries.emplace_back(i, i, 0.0);
    Eigen::MatrixX3d rhs = Eigen::MatrixX3d::Zero(m, 3);
    Eigen::Matrix<double, 3, 2> corners;
    // Rows are corners, columns the edges e1 and e2: multiplying the transpose by the corner
    // positions gives corner 1 minus corner 0 and corner 2 minus corner 0.
    corners << -1, -1, 1, 0, 0, 1;
    // The maps where the vertices carried far end, once per vertex.
    std::vector<int32_t> endMap(free.size(), -1);
    std::vector<Matrix3d> endMaps;
    for (size_t i = 0; i < free.size(); ++i) {
        const auto v = static_cast<size_t>(free[i]);
        if (!nonZero(d[v]) || localFrames_.nearerThanBall(toEigen(d[v]).norm()))
            continue;
        const Vector3& p = source_.positions[v];
        endMap[i] = static_cast<int32_t>(endMaps.size());
        endMaps.push_back(matrixOf(
            localFrames_.atPoint({p.x + d[v].x, p.y + d[v].y, p.z + d[v].z}, free[i]).linear));
    }
    for (int32_t vertex : free) {
        const auto v = static_cast<size_t>(vertex);
        for (size_t k = trianglesBegin_[v]; k < trianglesBegin_[v + 1]; ++k) {
            const Triangle& t = triangles_[static_cast<size_t>(trianglesOf_[k])];
            // A triangle is met once from each of its free corners but handled only at the lowest
            // of them. With corners 7, 4 and 9 where 4 is fixed, it is handled at 7; without this
            // its stiffness would be added twice.
            int32_t first = vertex;
            for (int32_t c : t.corners)
                if (local[static_cast<size_t>(c)] >= 0)
                    first = std::min(first, c);
            if (first != vertex || !sound(t))
                continue;
            const TriangleFrame& frame = frames_[static_cast<size_t>(t.frame)];
            Eigen::Matrix2d metric;
            metric << frame.metric[0], frame.metric[1], frame.metric[1], frame.metric[2];
            const Eigen::Matrix<double, 3, 2> weighted = frame.area * corners * metric;
            // Each row sums to zero, so moving all three corners alike costs nothing. For the
            // edges (2,0,0) and (0,3,0), the first row is 1.083, -0.75, -0.333. This is why a part
            // that is entirely free needs anchors.
            const Matrix3d stiffness = weighted * corners.transpose();
            Eigen::Matrix<double, 3, 2> edges;
            // The initialiser fills row by row while frame.edges holds e1 and then e2, hence the
            // interleaved indices.
            edges << frame.edges[0], frame.edges[3], frame.edges[1], frame.edges[4], frame.edges[2],
                frame.edges[5];
            const bool moves = std::any_of(t.corners.begin(), t.corners.end(), [&](int32_t c) {
                return nonZero(d[static_cast<size_t>(c)]);
            });
            Matrix3d pull = Matrix3d::Zero(); // rows: corners; columns: x, y, z
            if (moves) {
                std::array<Vector3d, 3> after;
                for (size_t c = 0; c < 3; ++c) {
                    const auto corner = static_cast<size_t>(t.corners[c]);
                    after[c] = toEigen(source_.positions[corner]) + toEigen(d[corner]);
                }
                Matrix3d v1;
                if (!edgeMatrix(after[0], after[1], after[2], v1)) {
                    // A triangle the record collapses keeps its edges; its normal has no length.
                    v1.col(0) = after[1] - after[0];
                    v1.col(1) = after[2] - after[0];
                    v1.col(2).setZero();
                }
                // A triangle with a corner carried far takes the map where that corner ends.
                Matrix3d map = matrixOf(frame.map);
                // local is valid for all three corners here: a triangle with a moved corner had
                // every corner marked free above.
                if (std::any_of(t.corners.begin(), t.corners.end(), [&](int32_t c) {
                        return endMap[static_cast<size_t>(local[static_cast<size_t>(c)])] >= 0;
                    })) {
                    map.setZero();
                    for (int32_t c : t.corners) {
                        const int32_t far =
                            endMap[static_cast<size_t>(local[static_cast<size_t>(c)])];
                        map += (far >= 0 ? endMaps[static_cast<size_t>(far)]
                                         : matrixOf(vertexMaps_[static_cast<size_t>(
                                               mapSlot_[static_cast<size_t>(c)])])) /
                               3.0;
                    }
                }
                // Only the left-hand map follows the move; the right-hand one stays the inverse of
                // the map at the start. If both come from 3 times the identity they cancel, and a
                // source stretch of 1.5 along x asks for 0.5 times the x part of the target's
                // edges as the change.
                const Matrix3d gradient =
                    map * (v1 * matrixOf(frame.v0inverse)) * matrixOf(frame.mapInverse);
                const Eigen::Matrix<double, 3, 2> wanted =
                    (gradient - Matrix3d::Identity()) * edges;
                pull = weighted * wanted.transpose();
            }
            for (size_t a = 0; a < 3; ++a) {
                // A fixed corner has no equation, and its column can be dropped without a
                // correction to the right-hand side because its displacement is zero.
                const int32_t la = local[static_cast<size_t>(t.corners[a])];
                if (la < 0)
                    continue;
                rhs.row(la) += pull.row(static_cast<Eigen::Index>(a));
                for (size_t b = 0; b < 3; ++b) {
                    const int32_t lb = local[static_cast<size_t>(t.corners[b])];
                    if (lb >= 0)
                        entries.emplace_back(
                            la, lb,
                            stiffness(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)));
                }
            }
        }
    }
    Eigen::SparseMatrix<double> system(m, m);
    // Entries for the same row and column are summed, which assembles the triangle blocks into one
    // matrix.
    system.setFromTriplets(entries.begin(), entries.end());
    entries = {};

    // Anchored: the vertices of parts the record's free set covers whole, and free vertices
    // without a sound triangle.
    std::vector<size_t> freeInPart;
    std::vector<int32_t> anchored;
    {
        std::vector<size_t> seen(count, 0);
        for (int32_t v : free)
            ++seen[static_cast<size_t>(part_[static_cast<size_t>(v)])];
        for (int32_t v : free) {
            const auto p = static_cast<size_t>(part_[static_cast<size_t>(v)]);
            // A part with even one fixed vertex is held in place by it; only when the free count
            // equals the part's size can the whole part drift.
            if (seen[p] == partSize_[p] ||
                system.coeff(local[static_cast<size_t>(v)], local[static_cast<size_t>(v)]) <= 0)
                anchored.push_back(v);
        }
    }
    if (!anchored.empty()) {
        const std::vector<Vector3> targets = anchors(anchored);
        for (size_t k = 0; k < anchored.size(); ++k) {
            const int32_t i = local[static_cast<size_t>(anchored[k])];
            double& diagonal = system.coeffRef(i, i);
            // The weight is taken before the diagonal is raised. Where the diagonal is zero, a
            // weight of 1 makes the equation simply u = target, so the vertex takes its anchor's
            // displacement.
            const double weight = diagonal > 0 ? kAnchorWeight * diagonal : 1.0;
            diagonal += weight;
            rhs.row(i) += weight * toEigen(targets[k]).transpose();
        }
    }

    // One factorisation serves all three columns of the right-hand side, since x, y and z share
    // the matrix. It has to come after the anchors, which change the diagonal.
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(system);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error("the deformation transfer's system could not be factorised");
    const Eigen::MatrixX3d u = solver.solve(rhs);
    if (solver.info() != Eigen::Success || !u.allFinite())
        throw std::runtime_error("the deformation transfer's system could not be solved");
    // Scatters the solution back from local to mesh numbering; vertices that are not free keep the
    // zero displacement they were created with.
    for (Eigen::Index i = 0; i < m; ++i)
        result[static_cast<size_t>(free[static_cast<size_t>(i)])] = {
            static_cast<float>(u(i, 0)), static_cast<float>(u(i, 1)), static_cast<float>(u(i, 2))};
    return result;
}

} // namespace kalvex
