#pragma once
// The parts of the kalvex module, each adding its functions and types.

#include <pybind11/pybind11.h>

namespace kalvex::python {

void bindMesh(pybind11::module_& module);
void bindMorphTarget(pybind11::module_& module);
void bindMorph(pybind11::module_& module);
void bindEditing(pybind11::module_& module);

} // namespace kalvex::python

#include "morph/morph_target.h"

namespace kalvex::python {

// A Python list of kalvex.MorphTarget, copied; anything else is refused with a TypeError.
MorphTargetList recordListArgument(pybind11::handle records);
// The records as a list of kalvex.MorphTarget.
pybind11::list recordsToPython(MorphTargetList records);

} // namespace kalvex::python
