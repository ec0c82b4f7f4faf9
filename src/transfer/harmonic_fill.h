#pragma once
// The smooth fill of the transfer: values at the vertices that have none, taken from those that
// have one over the mesh's own edges, so that each filled vertex is the mean of its neighbours
// (the harmonic function of the uniform graph Laplacian, solved exactly by a sparse Cholesky
// factorisation). The factorisation depends only on the mesh and which vertices are known, so
// it is made once and serves every record.

#include "model/model.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kalvex {

class HarmonicFill {
public:
    // known[v] != 0: the value at vertex v is given. Edges join the consecutive corners of every
    // face (indices outside the positions are passed over).
    HarmonicFill(const CModel& mesh, const std::vector<uint8_t>& known);
    ~HarmonicFill();
    HarmonicFill(const HarmonicFill&) = delete;
    HarmonicFill& operator=(const HarmonicFill&) = delete;

    // Unknown vertices joined by edges to some known vertex: the ones fill() gives a value.
    size_t fillable() const { return unknowns_.size(); }
    // Sets values[v] of every fillable vertex from the known values; the other entries stay.
    // False when the solver failed (values unchanged then).
    bool fill(std::vector<Vector3>& values) const;

private:
    struct Solver;
    std::vector<int32_t> unknowns_;        // vertex of each unknown, in solver order
    std::vector<int32_t> knownNeighbours_; // per unknown, the known vertices next to it (CSR)
    std::vector<size_t> knownBegin_;
    std::unique_ptr<Solver> solver_;
};

} // namespace kalvex
