/*
 * Fills in values at vertices that lack one by solving a sparse linear system over the mesh's
 * edges. The constructor turns the faces into a list of unique edges, then a neighbour table,
 * picks the unknown vertices that can be solved and factorises their matrix. fill() then only sums
 * the known neighbours into a right-hand side and solves, so one object can be used for many sets
 * of values on the same mesh. unknowns_ fixes the row order that both halves share.
 */
#include "transfer/harmonic_fill.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <utility>

namespace kalvex {
namespace {

// Each undirected edge once, as (lower, higher) vertex.
std::vector<std::pair<int32_t, int32_t>> uniqueEdges(const CModel& mesh) {
    const auto count = static_cast<int64_t>(mesh.positions.size());
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (const Face& face : mesh.faces) {
        const auto& c = face.positionIndices;
        if (c.size() < 2)
            continue;
        for (size_t k = 0; k < c.size(); ++k) {
            int32_t a = c[k], b = c[(k + 1) % c.size()];
            if (a == b || a < 0 || b < 0 || a >= count || b >= count)
                continue;
            edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(edges.begin(), edges.end());
    // Two faces that share an edge both list it. A repeat left in would raise the degree of both
    // ends and count that neighbour twice in the mean.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

struct Adjacency {
    std::vector<size_t> begin; // per vertex, into neighbours; one past the end at [count]
    std::vector<int32_t> neighbours;
};

Adjacency adjacencyOf(size_t count, const std::vector<std::pair<int32_t, int32_t>>& edges) {
    Adjacency graph;
    // Counts go one place to the right so that the running sum turns them into start offsets.
    // Edges (0,1) and (1,2) over three vertices give 0,1,2,1, then 0,1,3,4: vertex 1 owns entries
    // 1 and 2.
    graph.begin.assign(count + 1, 0);
    for (const auto& [a, b] : edges) {
        ++graph.begin[static_cast<size_t>(a) + 1];
        ++graph.begin[static_cast<size_t>(b) + 1];
    }
    for (size_t v = 0; v < count; ++v)
        graph.begin[v + 1] += graph.begin[v];
    graph.neighbours.resize(graph.begin[count]);
    std::vector<size_t> cursor(graph.begin.begin(), graph.begin.end() - 1);
    for (const auto& [a, b] : edges) {
        graph.neighbours[cursor[static_cast<size_t>(a)]++] = b;
        graph.neighbours[cursor[static_cast<size_t>(b)]++] = a;
    }
    return graph;
}

// The unknown vertices that reach a known one through unknown vertices: only for those is the
// system regular (a part without a known vertex has no unique harmonic value).
std::vector<int32_t> fillableVertices(const Adjacency& graph, const std::vector<uint8_t>& known) {
    const size_t count = known.size();
    std::vector<uint8_t> seen(count, 0);
    std::vector<int32_t> queue;
    for (size_t v = 0; v < count; ++v) {
        if (known[v])
            continue;
        for (size_t e = graph.begin[v]; e < graph.begin[v + 1]; ++e)
            if (known[static_cast<size_t>(graph.neighbours[e])]) {
                if (!seen[v]) {
                    seen[v] = 1;
                    queue.push_back(static_cast<int32_t>(v));
                }
                break;
            }
    }
    // The queue grows while it is walked, so it is indexed; an iterator might not survive
    // push_back.
    for (size_t head = 0; head < queue.size(); ++head) {
        const auto v = static_cast<size_t>(queue[head]);
        for (size_t e = graph.begin[v]; e < graph.begin[v + 1]; ++e) {
            const auto u = static_cast<size_t>(graph.neighbours[e]);
            if (!known[u] && !seen[u]) {
                seen[u] = 1;
                queue.push_back(static_cast<int32_t>(u));
            }
        }
    }
    std::sort(queue.begin(), queue.end());
    return queue;
}

} // namespace

struct HarmonicFill::Solver {
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
};

HarmonicFill::HarmonicFill(const CModel& mesh, const std::vector<uint8_t>& known) {
    const size_t count = std::min(mesh.positions.size(), known.size());
    const Adjacency graph = adjacencyOf(count, uniqueEdges(mesh));
    unknowns_ = fillableVertices(graph, known);
    if (unknowns_.empty())
        return;
    std::vector<int32_t> slot(count, -1);
    for (size_t i = 0; i < unknowns_.size(); ++i)
        slot[static_cast<size_t>(unknowns_[i])] = static_cast<int32_t>(i);

    // Row i: degree(v) x_v - sum of the unknown neighbours = sum of the known neighbours.
    std::vector<Eigen::Triplet<double>> entries;
    knownBegin_.assign(unknowns_.size() + 1, 0);
    for (size_t i = 0; i < unknowns_.size(); ++i) {
        const auto v = static_cast<size_t>(unknowns_[i]);
        const auto row = static_cast<int>(i);
        entries.emplace_back(row, row, static_cast<double>(graph.begin[v + 1] - graph.begin[v]));
        for (size_t e = graph.begin[v]; e < graph.begin[v + 1]; ++e) {
            const int32_t u = graph.neighbours[e];
            // A neighbour without a slot must be known: an unknown neighbour of a fillable vertex
            // is fillable too. On a chain with values 0 and 3 at the ends and two unknowns
            // between, the rows are 2a - b = 0 and 2b - a = 3, so a = 1 and b = 2.
            if (slot[static_cast<size_t>(u)] >= 0)
                entries.emplace_back(row, slot[static_cast<size_t>(u)], -1.0);
            else
                knownNeighbours_.push_back(u);
        }
        knownBegin_[i + 1] = knownNeighbours_.size();
    }
    const auto n = static_cast<Eigen::Index>(unknowns_.size());
    Eigen::SparseMatrix<double> system(n, n);
    system.setFromTriplets(entries.begin(), entries.end());
    solver_ = std::make_unique<Solver>();
    solver_->ldlt.compute(system);
}

// Defined here because the unique_ptr can delete Solver only where the type is complete.
HarmonicFill::~HarmonicFill() = default;

bool HarmonicFill::fill(std::vector<Vector3>& values) const {
    if (unknowns_.empty())
        return true;
    if (!solver_ || solver_->ldlt.info() != Eigen::Success)
        return false;
    const auto n = static_cast<Eigen::Index>(unknowns_.size());
    // One column per coordinate, solved together with the same factorisation. values needs an
    // entry for each vertex of the mesh, as it is indexed by vertex number.
    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(n, 3);
    for (Eigen::Index i = 0; i < n; ++i)
        for (size_t e = knownBegin_[static_cast<size_t>(i)];
             e < knownBegin_[static_cast<size_t>(i) + 1]; ++e) {
            const Vector3& value = values[static_cast<size_t>(knownNeighbours_[e])];
            rhs(i, 0) += value.x;
            rhs(i, 1) += value.y;
            rhs(i, 2) += value.z;
        }
    const Eigen::MatrixXd solution = solver_->ldlt.solve(rhs);
    // Tested before the first write into values, so a failed solve cannot leave them half filled.
    if (solver_->ldlt.info() != Eigen::Success)
        return false;
    for (Eigen::Index i = 0; i < n; ++i)
        values[static_cast<size_t>(unknowns_[static_cast<size_t>(i)])] = {
            static_cast<float>(solution(i, 0)), static_cast<float>(solution(i, 1)),
            static_cast<float>(solution(i, 2))};
    return true;
}

} // namespace kalvex
