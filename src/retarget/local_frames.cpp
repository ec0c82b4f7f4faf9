#include "retarget/local_frames.h"

#include "base/parallel_for.h"
#include "model/mesh_preparation.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kalvex {
namespace {

Eigen::Vector3d toEigen(const Vector3& p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
}

// Sums over a neighbourhood, relative to one of its vertices so that large coordinates cancel
// before they are squared.
struct Moments {
    double count = 0;
    Eigen::Vector3d sumA = Eigen::Vector3d::Zero(), sumB = Eigen::Vector3d::Zero();
    double sumAA = 0, sumBB = 0;
    Eigen::Matrix3d sumAB = Eigen::Matrix3d::Zero(), sumAAt = Eigen::Matrix3d::Zero();

    void add(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
        count += 1;
        sumA += a;
        sumB += b;
        sumAA += a.squaredNorm();
        sumBB += b.squaredNorm();
        sumAB += a * b.transpose();
        sumAAt += a * a.transpose();
    }
};

// How strongly the linear map is drawn toward s R, as a fraction of the neighbourhood's mean
// squared size per axis: enough to fix the directions a flat neighbourhood leaves open, too
// little to hide its curvature.
constexpr double kLinearRidge = 0.01;

// The best rotation, the size ratio and the linear map, or nothing when the moments do not fix a
// rotation.
bool frameOf(const Moments& m, LocalFrame& frame) {
    if (m.count < 3)
        return false;
    const Eigen::Matrix3d h = m.sumAB - m.sumA * m.sumB.transpose() / m.count;
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(h, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Vector3d sigma = svd.singularValues();
    if (!(sigma(0) > 0) || !(sigma(1) > 1e-12 * sigma(0)) || !std::isfinite(sigma(0)))
        return false;
    Eigen::Matrix3d fix = Eigen::Matrix3d::Identity();
    fix(2, 2) = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1.0 : 1.0;
    const Eigen::Matrix3d r = svd.matrixV() * fix * svd.matrixU().transpose();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            frame.rotation[static_cast<size_t>(3 * i + j)] = r(i, j);
    const double sourceSize = m.sumAA - m.sumA.squaredNorm() / m.count;
    const double targetSize = m.sumBB - m.sumB.squaredNorm() / m.count;
    frame.scale = sourceSize > 0 && targetSize >= 0 ? std::sqrt(targetSize / sourceSize) : 1.0;
    // Ridge regression toward s R: (H^T + l s R)(C + l I)^-1, which is s R itself where the
    // target is the source turned and scaled.
    const Eigen::Matrix3d similar = frame.scale * r;
    Eigen::Matrix3d linear = similar;
    if (sourceSize > 0) {
        const double ridge = kLinearRidge * sourceSize / 3;
        const Eigen::Matrix3d c = m.sumAAt - m.sumA * m.sumA.transpose() / m.count;
        linear =
            (h.transpose() + ridge * similar) * (c + ridge * Eigen::Matrix3d::Identity()).inverse();
        if (!linear.allFinite())
            linear = similar;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            frame.linear[static_cast<size_t>(3 * i + j)] = linear(i, j);
    return true;
}

// Edge neighbours of every vertex (CSR), from the faces' consecutive corners.
struct Rings {
    std::vector<size_t> begin;
    std::vector<int32_t> list;
};

Rings ringsOf(const CModel& model) {
    const size_t count = model.positions.size();
    std::vector<std::vector<int32_t>> around(count);
    for (const Face& face : model.faces) {
        const size_t n = face.positionIndices.size();
        for (size_t c = 0; c < n; ++c) {
            const int32_t a = face.positionIndices[c], b = face.positionIndices[(c + 1) % n];
            if (a == b || a < 0 || b < 0 || static_cast<size_t>(a) >= count ||
                static_cast<size_t>(b) >= count)
                continue;
            around[static_cast<size_t>(a)].push_back(b);
            around[static_cast<size_t>(b)].push_back(a);
        }
    }
    Rings rings;
    rings.begin.assign(count + 1, 0);
    for (size_t v = 0; v < count; ++v) {
        std::sort(around[v].begin(), around[v].end());
        around[v].erase(std::unique(around[v].begin(), around[v].end()), around[v].end());
        rings.begin[v + 1] = rings.begin[v] + around[v].size();
    }
    rings.list.reserve(rings.begin[count]);
    for (const auto& ring : around)
        rings.list.insert(rings.list.end(), ring.begin(), ring.end());
    return rings;
}

// The source vertices by grid cell of edge `cell`, for ball queries.
class BallGrid {
public:
    BallGrid(const std::vector<Vector3>& positions, double cell) : positions_(positions) {
        cell_ = cell;
        std::vector<std::pair<Key, int32_t>> keyed;
        keyed.reserve(positions.size());
        for (size_t v = 0; v < positions.size(); ++v)
            if (isFinite(positions[v]))
                keyed.emplace_back(keyOf(toEigen(positions[v])), static_cast<int32_t>(v));
        std::sort(keyed.begin(), keyed.end());
        order_.reserve(keyed.size());
        for (size_t k = 0; k < keyed.size(); ++k) {
            if (k == 0 || keyed[k].first != keyed[k - 1].first)
                cells_[keyed[k].first] = {order_.size(), order_.size()};
            order_.push_back(keyed[k].second);
            cells_[keyed[k].first].second = order_.size();
        }
    }

    // Calls visit(j) for every vertex j within `radius` (<= the cell) of p.
    template <class Visit> void within(const Eigen::Vector3d& p, double radius, Visit visit) const {
        const Key centre = keyOf(p);
        const double r2 = radius * radius;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto found =
                        cells_.find({centre[0] + dx, centre[1] + dy, centre[2] + dz});
                    if (found == cells_.end())
                        continue;
                    for (size_t k = found->second.first; k < found->second.second; ++k) {
                        const int32_t j = order_[k];
                        if ((toEigen(positions_[static_cast<size_t>(j)]) - p).squaredNorm() <= r2)
                            visit(j);
                    }
                }
    }

private:
    using Key = std::array<int64_t, 3>;
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return static_cast<size_t>(k[0] * 73856093 ^ k[1] * 19349663 ^ k[2] * 83492791);
        }
    };
    Key keyOf(const Eigen::Vector3d& p) const {
        return {static_cast<int64_t>(std::floor(p.x() / cell_)),
                static_cast<int64_t>(std::floor(p.y() / cell_)),
                static_cast<int64_t>(std::floor(p.z() / cell_))};
    }

    const std::vector<Vector3>& positions_;
    double cell_ = 1;
    std::vector<int32_t> order_;
    std::unordered_map<Key, std::pair<size_t, size_t>, KeyHash> cells_;
};

// Whether a grid of that cell keeps its integer cells and a bounded number of them per vertex.
bool gridFits(const CModel& model, double radius) {
    if (!(radius > 0) || !std::isfinite(radius))
        return false;
    double largest = 0;
    for (const Vector3& p : model.positions)
        if (isFinite(p))
            largest = std::max({largest, std::fabs(static_cast<double>(p.x)),
                                std::fabs(static_cast<double>(p.y)),
                                std::fabs(static_cast<double>(p.z))});
    return largest / radius < 1e12;
}

LocalFrame wholeFrame(const CModel& source, const CModel& target) {
    Moments m;
    const size_t count = std::min(source.positions.size(), target.positions.size());
    size_t origin = count;
    for (size_t v = 0; v < count; ++v) {
        if (!isFinite(source.positions[v]) || !isFinite(target.positions[v]))
            continue;
        if (origin == count)
            origin = v;
        m.add(toEigen(source.positions[v]) - toEigen(source.positions[origin]),
              toEigen(target.positions[v]) - toEigen(target.positions[origin]));
    }
    LocalFrame frame;
    if (!frameOf(m, frame))
        frame = LocalFrame{};
    return frame;
}

} // namespace

Vector3 turned(const LocalFrame& frame, const Vector3& d, bool withScale) {
    const auto& r = withScale ? frame.linear : frame.rotation;
    const double x = d.x, y = d.y, z = d.z;
    return {static_cast<float>(r[0] * x + r[1] * y + r[2] * z),
            static_cast<float>(r[3] * x + r[4] * y + r[5] * z),
            static_cast<float>(r[6] * x + r[7] * y + r[8] * z)};
}

struct LocalFrames::Search {
    Rings rings;
    double radius = 0;
    bool wholeMesh = false;         // the ball holds every vertex: each frame is the whole one
    std::unique_ptr<BallGrid> grid; // none: the one-rings only
    Eigen::Vector3d low, high;      // the source's box
};

LocalFrames::LocalFrames(const CModel& source, const CModel& target, float radius)
    : source_(source), target_(target), search_(std::make_unique<Search>()),
      whole_(wholeFrame(source, target)) {
    search_->radius = radius;
    // A ball as large as the box's diagonal holds every vertex wherever it is centred, and the
    // moments about the centroids are then the whole mesh's: one frame, without n^2 work.
    Vector3 low, high;
    getBounds(source, low, high);
    search_->low = toEigen(low);
    search_->high = toEigen(high);
    const Eigen::Vector3d diagonal = toEigen(high) - toEigen(low);
    search_->wholeMesh = std::isfinite(diagonal.norm()) && search_->radius >= diagonal.norm();
    if (search_->wholeMesh)
        return;
    search_->rings = ringsOf(source);
    if (gridFits(source, search_->radius))
        search_->grid = std::make_unique<BallGrid>(source.positions, search_->radius);
}

LocalFrames::~LocalFrames() = default;

LocalFrame LocalFrames::at(int32_t vertex) const {
    const auto i = static_cast<size_t>(vertex);
    const Vector3& pi = source_.positions[i];
    const Vector3& qi = target_.positions[i];
    if (search_->wholeMesh || !isFinite(pi) || !isFinite(qi))
        return whole_;
    const Eigen::Vector3d p = toEigen(pi), q = toEigen(qi);
    const double r = search_->radius;
    Moments m;
    auto add = [&](int32_t j) {
        const Vector3& qj = target_.positions[static_cast<size_t>(j)];
        if (isFinite(qj))
            m.add(toEigen(source_.positions[static_cast<size_t>(j)]) - p, toEigen(qj) - q);
    };
    if (search_->grid)
        search_->grid->within(p, r, add);
    else
        add(vertex);
    const Rings& rings = search_->rings;
    for (size_t e = rings.begin[i]; e < rings.begin[i + 1]; ++e) {
        const int32_t j = rings.list[e];
        const Vector3& pj = source_.positions[static_cast<size_t>(j)];
        // Ring vertices inside the ball are counted already.
        if (isFinite(pj) && (!search_->grid || (toEigen(pj) - p).squaredNorm() > r * r))
            add(j);
    }
    LocalFrame frame;
    return frameOf(m, frame) ? frame : whole_;
}

LocalFrame LocalFrames::atPoint(const Vector3& point, int32_t vertex) const {
    const Eigen::Vector3d p = toEigen(point);
    const Eigen::Vector3d margin = Eigen::Vector3d::Constant(search_->radius);
    // A point beyond the box's ball-wide margin has no vertex in its ball (and may lie beyond
    // the grid's cells).
    if (search_->wholeMesh || !search_->grid || !isFinite(point) ||
        (p.array() < (search_->low - margin).array()).any() ||
        (p.array() > (search_->high + margin).array()).any())
        return at(vertex);
    const Eigen::Vector3d q = toEigen(target_.positions[static_cast<size_t>(vertex)]);
    Moments m;
    search_->grid->within(p, search_->radius, [&](int32_t j) {
        const Vector3& qj = target_.positions[static_cast<size_t>(j)];
        if (isFinite(qj))
            m.add(toEigen(source_.positions[static_cast<size_t>(j)]) - p, toEigen(qj) - q);
    });
    LocalFrame frame;
    return m.count >= 4 && frameOf(m, frame) ? frame : at(vertex);
}

bool LocalFrames::nearerThanBall(double distance) const {
    return !search_->grid || search_->wholeMesh || distance <= kFarMove * search_->radius;
}

std::vector<LocalFrame> LocalFrames::at(const std::vector<int32_t>& vertices) const {
    std::vector<LocalFrame> frames(vertices.size());
    forEachRange(vertices.size(), 256, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            frames[k] = at(vertices[k]);
    });
    return frames;
}

} // namespace kalvex
