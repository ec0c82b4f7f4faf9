/*
 * Converts between Python values and the C++ types of the operations, and raises errors and
 * warnings the Python way. The argument functions check the value first and throw a TypeError or
 * ValueError that names the argument; those for vectors, indices, weights and names then copy the
 * data, so the result no longer depends on the Python object. The view functions go the other way
 * and show a vector's memory to numpy without a copy. registerErrors has to run before
 * issueWarnings, which uses the category stored there. All of it calls the Python API, so the
 * interpreter lock must be held.
 */
#include "python/python_support.h"

#include "formats/input_checks.h"

#include <cmath>
#include <limits>

namespace kalvex::python {
namespace {

// Set once at import; lives as long as the module.
PyObject* warningCategory = nullptr;

// Writes the shape as Python prints a tuple: "float64 array of shape (4, 3)", and "(5,)" with its
// comma for one dimension.
std::string describe(const py::array& array) {
    std::string shape;
    for (py::ssize_t d = 0; d < array.ndim(); ++d)
        shape += (d ? ", " : "") + std::to_string(array.shape(d));
    if (array.ndim() == 1)
        shape += ",";
    return py::str(array.dtype()).cast<std::string>() + " array of shape (" + shape + ")";
}

// An array is passed on as it is, without a copy; anything else gets the dtype that numpy picks,
// so [1, 2] becomes integers and [0.5] float64.
py::array asArray(py::handle value) {
    if (py::isinstance<py::array>(value))
        return py::reinterpret_borrow<py::array>(value);
    return py::module_::import("numpy").attr("asarray")(value);
}

} // namespace

void registerErrors(py::module_& module) {
    py::register_exception<Failure>(module, "Error");
    module.attr("Error").attr("__doc__") =
        "A Kalvex operation failed; the message says what and where, as kalvex-cli "
        "says it.";
    warningCategory = PyErr_NewExceptionWithDoc(
        "kalvex.Warning",
        "A problem that did not stop the operation (faces left out, a missing "
        "material library, a part that keeps no vertex).",
        PyExc_UserWarning, nullptr);
    if (!warningCategory)
        throw py::error_already_set();
    // add_object takes a reference of its own, so the one from the creation stays with
    // warningCategory, which remains valid even if a script deletes the module's attribute.
    module.add_object("Warning", py::handle(warningCategory));
}

// A filter that turns warnings into errors makes PyErr_WarnEx return -1 with the exception set; it
// is then thrown, and the warnings after it are not issued.
void issueWarnings(const Warnings& warnings) {
    for (const std::string& warning : warnings)
        // Level 1 is the Python line that called the module's function (a C function has no
        // frame of its own).
        if (PyErr_WarnEx(warningCategory, warning.c_str(), 1) < 0)
            throw py::error_already_set();
}

std::string typeName(py::handle value) {
    return py::str(py::type::of(value).attr("__name__")).cast<std::string>();
}

// Returns a reference into the Python object, not a copy: the caller must keep `value` alive for
// as long as it uses the mesh.
const CModel& meshArgument(py::handle value, const char* what) {
    if (!py::isinstance<CModel>(value))
        throw py::type_error(std::string(what) + " must be a kalvex.Mesh, not " + typeName(value));
    return value.cast<const CModel&>();
}

// numpy scalars are recognised by __float__. Strings are excluded by type, so a string class that
// defines __float__ is still refused. An array has __float__ too; one with several elements passes
// here and fails in numberArgument's conversion.
bool isNumber(py::handle value) {
    return PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()) ||
           (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
            py::hasattr(value, "__float__"));
}

float numberArgument(py::handle value, const char* what) {
    if (!isNumber(value))
        throw py::type_error(std::string(what) + " must be a number, not " + typeName(value));
    const double given = PyFloat_AsDouble(value.ptr());
    // -1.0 is both a valid number and the error mark of PyFloat_AsDouble, so only a pending Python
    // error tells them apart.
    if (given == -1.0 && PyErr_Occurred())
        throw py::error_already_set();
    return static_cast<float>(given);
}

// Does not go by truthiness: besides True and False the integers 0 and 1 pass, while 2, None or an
// empty list raise a TypeError.
bool flagArgument(py::handle value, const char* what) {
    if (PyBool_Check(value.ptr()))
        return value.ptr() == Py_True;
    const bool numpyBool = typeName(value) == "bool_";
    const bool zeroOrOne =
        PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr()) &&
        (value.cast<py::int_>().equal(py::int_(0)) || value.cast<py::int_>().equal(py::int_(1)));
    if (!numpyBool && !zeroOrOne)
        throw py::type_error(std::string(what) + " must be True or False, not " + typeName(value));
    return PyObject_IsTrue(value.ptr()) == 1;
}

std::string textArgument(py::handle value, const char* what) {
    if (!py::isinstance<py::str>(value))
        throw py::type_error(std::string(what) + " must be a str, not " + typeName(value));
    return value.cast<std::string>();
}

// os.fsencode takes str, bytes and path objects, and turns the escaped characters of an
// undecodable file name back into its original bytes.
std::string pathArgument(py::handle path) {
    py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    return encoded.cast<std::string>();
}

// Bytes that are not UTF-8 survive the round trip: a lone 0xE9 becomes U+DCE9 here, and
// nameFromPython turns it back into 0xE9.
py::str nameToPython(const std::string& name) {
    PyObject* text =
        PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), "surrogateescape");
    if (!text)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

std::string nameFromPython(py::handle name, const char* what) {
    if (py::isinstance<py::bytes>(name))
        return name.cast<std::string>();
    if (!py::isinstance<py::str>(name))
        throw py::type_error(std::string(what) + " must be a str or bytes, not " + typeName(name));
    PyObject* bytes = PyUnicode_AsEncodedString(name.ptr(), "utf-8", "surrogateescape");
    if (!bytes)
        throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(bytes).cast<std::string>();
}

// The array shares the table's memory, and `owner` as its base keeps the Python object alive. The
// table must not be resized while a view exists, or the view would point at freed memory. The
// strides step by a whole Vector3 per row and one float per column; an empty table has no first
// element to point at.
py::array vectorView(std::vector<Vector3>& table, py::handle owner, bool writable) {
    const auto rows = static_cast<py::ssize_t>(table.size());
    py::array view(py::dtype::of<float>(), {rows, py::ssize_t{3}},
                   {static_cast<py::ssize_t>(sizeof(Vector3)), py::ssize_t{sizeof(float)}},
                   table.empty() ? nullptr : &table.data()->x, owner);
    if (!writable)
        view.attr("flags").attr("writeable") = false;
    return view;
}

py::array indexView(std::vector<int32_t>& table, py::handle owner) {
    py::array view(py::dtype::of<int32_t>(), {static_cast<py::ssize_t>(table.size())},
                   {py::ssize_t{sizeof(int32_t)}}, table.empty() ? nullptr : table.data(), owner);
    view.attr("flags").attr("writeable") = false;
    return view;
}

// An existing array must already be float32, so a float64 one is refused rather than silently
// losing precision; lists and the like are converted.
std::vector<Vector3> vectorsArgument(py::handle value, const char* what) {
    const bool given = py::isinstance<py::array>(value);
    py::array array =
        given ? py::reinterpret_borrow<py::array>(value)
              : py::array(py::module_::import("numpy").attr("asarray")(value, "float32"));
    if (!array.dtype().is(py::dtype::of<float>()))
        throw py::type_error(std::string(what) +
                             " must be a float32 array of shape (N, 3), not a " + describe(array) +
                             " (convert it with .astype(numpy.float32))");
    if (array.ndim() != 2 || array.shape(1) != 3)
        throw py::value_error(std::string(what) +
                              " must be a float32 array of shape (N, 3), not a " + describe(array));
    // This access does not check the item type or the column count, so the checks above must come
    // first. It follows the array's strides, so slices and transposed arrays are read correctly.
    auto rows = array.unchecked<float, 2>();
    std::vector<Vector3> out(static_cast<size_t>(rows.shape(0)));
    for (py::ssize_t i = 0; i < rows.shape(0); ++i)
        out[static_cast<size_t>(i)] = {rows(i, 0), rows(i, 1), rows(i, 2)};
    return out;
}

std::vector<int32_t> indicesArgument(py::handle value, const char* what) {
    py::array array = asArray(value);
    const char kind = array.dtype().kind();
    // Must precede the kind check: numpy makes an empty list a float64 array, which would be
    // refused as not integers.
    if (array.size() == 0 && array.ndim() == 1)
        return {};
    if (kind != 'i' && kind != 'u')
        throw py::type_error(std::string(what) + " must be integers, not a " + describe(array));
    if (array.ndim() != 1)
        throw py::value_error(std::string(what) + " must be a 1-D array, not a " + describe(array));
    py::array_t<int64_t, py::array::forcecast> converted(array);
    auto values = converted.unchecked<1>();
    std::vector<int32_t> out(static_cast<size_t>(values.shape(0)));
    for (py::ssize_t i = 0; i < values.shape(0); ++i) {
        // Compared as 64-bit before narrowing: 3000000000 is refused here instead of wrapping to
        // -1294967296.
        const int64_t v = values(i);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw py::value_error(std::string(what) + "[" + std::to_string(i) +
                                  "] = " + std::to_string(v) + " is outside the 32-bit range");
        out[static_cast<size_t>(i)] = static_cast<int32_t>(v);
    }
    return out;
}

// None and an empty sequence both give an empty list, which weightPerRecord reads as its fallback;
// a single number gives a list of one.
std::vector<float> weightsArgument(py::handle value) {
    if (value.is_none())
        return {};
    if (py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value)) {
        const double weight = value.cast<double>();
        if (!weightRefusal(weight, "").empty())
            throw py::value_error("weights is not a finite number");
        return {static_cast<float>(weight)};
    }
    py::array array = asArray(value);
    const char kind = array.dtype().kind();
    if ((kind != 'f' && kind != 'i' && kind != 'u') || array.ndim() > 1)
        throw py::type_error("weights must be a number or a sequence of numbers, not a " +
                             describe(array));
    auto values = py::array_t<float, py::array::forcecast>(array.reshape({array.size()}));
    std::vector<float> out(values.data(), values.data() + values.size());
    // Tested after the conversion to float, so 1e300 from a float64 array, which has become
    // infinity, is tested as infinity.
    for (size_t k = 0; k < out.size(); ++k)
        if (!weightRefusal(out[k], "").empty())
            throw py::value_error("weights[" + std::to_string(k) + "] is not a finite number");
    return out;
}

// Copies into the existing storage instead of assigning the vector, so arrays from vectorView stay
// valid and show the new values. The size is checked first, so a mismatch changes nothing.
void assignSameSize(std::vector<Vector3>& table, const std::vector<Vector3>& rows,
                    const char* what) {
    if (rows.size() != table.size())
        throw py::value_error(std::string(what) + " has " + std::to_string(table.size()) +
                              " rows and keeps them; got " + std::to_string(rows.size()) +
                              " (make a new object for another count)");
    std::copy(rows.begin(), rows.end(), table.begin());
}

} // namespace kalvex::python
