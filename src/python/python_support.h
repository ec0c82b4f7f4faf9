#pragma once
// Conversions between Python values and the core's records, shared by the bindings: paths,
// byte-string names, NumPy arrays (views into the records where their layout allows), warnings.

#include "model/model.h"
#include "python/arguments.h"
#include "python/operations.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <string>
#include <vector>

namespace kalvex::python {

namespace py = pybind11;

// A Vector3 is three packed floats, so NumPy sees a table of them as an (N, 3) float32 array
// without a copy.
static_assert(offsetof(Vector3, x) == 0 && offsetof(Vector3, y) == sizeof(float) &&
              offsetof(Vector3, z) == 2 * sizeof(float) && sizeof(Vector3) == 3 * sizeof(float));

// kalvex.Error and kalvex.Warning, made when the module is initialised.
void registerErrors(py::module_& module);
// Each warning as a kalvex.Warning (a UserWarning).
void issueWarnings(const Warnings& warnings);

// The name of the value's type, for messages ("NoneType", "list").
std::string typeName(py::handle value);
// The kalvex.Mesh given for `what`, or a TypeError naming it.
const CModel& meshArgument(py::handle value, const char* what);
// An int, float or NumPy scalar (not a str).
bool isNumber(py::handle value);
// A real number (int, float, a NumPy scalar), or a TypeError naming `what`.
float numberArgument(py::handle value, const char* what);
// True or False (or a NumPy bool, or 0 and 1), or a TypeError naming `what`.
bool flagArgument(py::handle value, const char* what);
// A str, or a TypeError naming `what`.
std::string textArgument(py::handle value, const char* what);

// A str, bytes or os.PathLike as the file system's bytes (os.fsencode).
std::string pathArgument(py::handle path);
// Names are byte strings: str gives and takes them as UTF-8, bytes that are not UTF-8 kept
// through surrogate escapes (as os.fsdecode does), so every name reads and writes back whole.
py::str nameToPython(const std::string& name);
std::string nameFromPython(py::handle name, const char* what);

// An (N, 3) view of `table` kept alive by `owner`; read-only unless `writable`.
py::array vectorView(std::vector<Vector3>& table, py::handle owner, bool writable);
// An (N,) int32 view of `table` kept alive by `owner`, read-only.
py::array indexView(std::vector<int32_t>& table, py::handle owner);
// (N, 3) float32 rows; a NumPy array of another dtype or shape is refused with what it is,
// other sequences are converted as numpy.asarray(value, numpy.float32) would.
std::vector<Vector3> vectorsArgument(py::handle value, const char* what);
// A 1-D array or sequence of integers, each within int32.
std::vector<int32_t> indicesArgument(py::handle value, const char* what);
// None (no weights), one number, or a sequence of numbers.
std::vector<float> weightsArgument(py::handle value);
// Copies `rows` into `table` when the counts agree; otherwise refuses (arrays keep their size,
// so that views handed out before stay valid).
void assignSameSize(std::vector<Vector3>& table, const std::vector<Vector3>& rows,
                    const char* what);

} // namespace kalvex::python
