#include "wrap/wrap_solver.h"

#include <Eigen/Sparse>
#include <algorithm>
#include <array>
#ifdef KALVEX_HAVE_CHOLMOD
#include <Eigen/CholmodSupport>
#endif

namespace kalvex {
namespace {

using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
#ifdef KALVEX_HAVE_CHOLMOD
// Supernodal: the 4x4 blocks make dense panels that BLAS factorises much faster than the
// column-by-column simplicial factorisation.
using Factorisation = Eigen::CholmodSupernodalLLT<SparseMatrix, Eigen::Lower>;
#else
using Factorisation = Eigen::SimplicialLDLT<SparseMatrix, Eigen::Lower>;
#endif

// Keeps the system positive definite where nothing else fixes a transform (a part that only
// landmarks hold, components along a flat landmark plane); far below every other weight.
constexpr double kRidge = 1e-9;

// The lower 4x4 block entries (r >= c) in a fixed order.
constexpr std::array<std::pair<int, int>, 10> kLowerBlock = {
    {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {3, 3}}};

} // namespace

struct WrapSystem::Impl {
    std::vector<Vector3> rest;
    SparseMatrix matrix;           // the lower triangle
    std::vector<double> stiffness; // per stored value: the stiffness term at alpha 1
    std::vector<int> diagonal;     // per stored value index of each diagonal entry, or unused
    std::vector<std::array<int, 10>> blocks; // per vertex: value index of each kLowerBlock entry
    Factorisation factorisation;
    bool analysed = false;
    // What the factorisation holds: the weights and the vertices with a data term. A repeat at
    // the same alpha whose matched vertices are the same only needs a new right-hand side.
    double factorisedAlpha = -1, factorisedBeta = -1;
    std::vector<int32_t> factorisedData;
};

WrapSystem::WrapSystem(std::vector<Vector3> rest,
                       const std::vector<std::pair<int32_t, int32_t>>& edges, double gamma)
    : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.rest = std::move(rest);
    const auto n = static_cast<int>(s.rest.size());
    const std::array<double, 4> g2 = {1, 1, 1, gamma * gamma};
    std::vector<Eigen::Triplet<double>> triplets;
    triplets.reserve(static_cast<size_t>(n) * 10 + edges.size() * 12);
    for (int i = 0; i < n; ++i)
        for (const auto& [r, c] : kLowerBlock)
            triplets.emplace_back(4 * i + r, 4 * i + c, 0.0);
    for (const auto& [a, b] : edges) {
        const int i = std::min(a, b), j = std::max(a, b);
        for (int c = 0; c < 4; ++c) {
            triplets.emplace_back(4 * i + c, 4 * i + c, g2[static_cast<size_t>(c)]);
            triplets.emplace_back(4 * j + c, 4 * j + c, g2[static_cast<size_t>(c)]);
            triplets.emplace_back(4 * j + c, 4 * i + c, -g2[static_cast<size_t>(c)]);
        }
    }
    s.matrix.resize(4 * n, 4 * n);
    s.matrix.setFromTriplets(triplets.begin(), triplets.end());
    s.matrix.makeCompressed();
    const double* values = s.matrix.valuePtr();
    s.stiffness.assign(values, values + s.matrix.nonZeros());
    const int* outer = s.matrix.outerIndexPtr();
    const int* inner = s.matrix.innerIndexPtr();
    auto indexOf = [&](int row, int column) {
        const int* begin = inner + outer[column];
        const int* end = inner + outer[column + 1];
        return static_cast<int>(std::lower_bound(begin, end, row) - inner);
    };
    s.blocks.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (size_t e = 0; e < kLowerBlock.size(); ++e)
            s.blocks[static_cast<size_t>(i)][e] =
                indexOf(4 * i + kLowerBlock[e].first, 4 * i + kLowerBlock[e].second);
}

WrapSystem::~WrapSystem() = default;

std::vector<Vector3> WrapSystem::solve(double alphaSquared, const std::vector<WrapMatch>& data,
                                       const std::vector<int32_t>& landmarkVertices,
                                       const std::vector<Vector3>& landmarkTargets,
                                       double betaSquared, std::string& error) {
    Impl& s = *impl_;
    const size_t n = s.rest.size();
    std::vector<int32_t> dataVertices(data.size());
    for (size_t k = 0; k < data.size(); ++k)
        dataVertices[k] = data[k].vertex;
    const bool refactorise = alphaSquared != s.factorisedAlpha || betaSquared != s.factorisedBeta ||
                             dataVertices != s.factorisedData;
    double* values = s.matrix.valuePtr();
    if (refactorise) {
        for (size_t k = 0; k < s.stiffness.size(); ++k)
            values[k] = alphaSquared * s.stiffness[k];
        for (size_t i = 0; i < n; ++i)
            for (size_t c : {0, 4, 7, 9}) // the block's diagonal
                values[s.blocks[i][c]] += kRidge;
    }

    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(4 * n), 3);
    auto add = [&](int32_t vertex, const Vector3& to, double weight) {
        const Vector3& p = s.rest[static_cast<size_t>(vertex)];
        const std::array<double, 4> v = {p.x, p.y, p.z, 1.0};
        if (refactorise) {
            const auto& block = s.blocks[static_cast<size_t>(vertex)];
            for (size_t e = 0; e < kLowerBlock.size(); ++e)
                values[block[e]] += weight * v[static_cast<size_t>(kLowerBlock[e].first)] *
                                    v[static_cast<size_t>(kLowerBlock[e].second)];
        }
        const std::array<double, 3> u = {to.x, to.y, to.z};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                rhs(4 * vertex + r, c) +=
                    weight * v[static_cast<size_t>(r)] * u[static_cast<size_t>(c)];
    };
    for (const WrapMatch& match : data)
        add(match.vertex, match.point, 1.0);
    for (size_t k = 0; k < landmarkVertices.size(); ++k)
        add(landmarkVertices[k], landmarkTargets[k], betaSquared);

    if (refactorise) {
        if (!s.analysed) {
            s.factorisation.analyzePattern(s.matrix);
            s.analysed = true;
        }
        s.factorisation.factorize(s.matrix);
        s.factorisedAlpha = -1; // until it is known to have worked
        if (s.factorisation.info() != Eigen::Success) {
            error = "the wrap's system could not be solved (it is not positive definite)";
            return {};
        }
        s.factorisedAlpha = alphaSquared;
        s.factorisedBeta = betaSquared;
        s.factorisedData = std::move(dataVertices);
        ++factorisations_;
    }
    const Eigen::MatrixXd x = s.factorisation.solve(rhs);
    std::vector<Vector3> positions(n);
    for (size_t i = 0; i < n; ++i) {
        const Vector3& p = s.rest[i];
        const auto r = static_cast<Eigen::Index>(4 * i);
        Eigen::RowVector3d q =
            p.x * x.row(r) + p.y * x.row(r + 1) + p.z * x.row(r + 2) + x.row(r + 3);
        if (!q.allFinite()) {
            error = "the wrap's system gave a position that is not finite";
            return {};
        }
        positions[i] = {static_cast<float>(q.x()), static_cast<float>(q.y()),
                        static_cast<float>(q.z())};
    }
    return positions;
}

} // namespace kalvex
