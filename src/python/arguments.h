#pragma once
// Arguments that pybind11 hands over untouched, for the bindings to convert themselves: a wrong
// value is then refused naming its parameter ("to must be a kalvex.Mesh, not NoneType"), and
// pybind11's own messages (a missing or unknown keyword) show the Python type written here.

#include <algorithm>
#include <cstddef>
#include <pybind11/pybind11.h>

namespace kalvex::python {

template <size_t N> struct TypeName {
    char text[N];
    constexpr TypeName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <TypeName Type> struct Arg { pybind11::handle value; };

using MeshArg = Arg<"kalvex.Mesh">;
using RecordsArg = Arg<"list[kalvex.MorphTarget]">;
using PathArg = Arg<"str | bytes | os.PathLike">;
using NameArg = Arg<"str | bytes">;
using OptionalNameArg = Arg<"str | bytes | None">;
using NumberArg = Arg<"float">;
using OptionalNumberArg = Arg<"float | None">;
using FlagArg = Arg<"bool">;
using AxisArg = Arg<"str">;
using TextArg = Arg<"str">;
using WeightsArg = Arg<"float | Sequence[float] | None">;
using ArrayArg = Arg<"numpy.ndarray">;
using OptionalArrayArg = Arg<"numpy.ndarray | None">;
using FacesArg = Arg<"Sequence[Sequence[int]] | numpy.ndarray | None">;

} // namespace kalvex::python

namespace pybind11::detail {

template <kalvex::python::TypeName Type> struct type_caster<kalvex::python::Arg<Type>> {
    PYBIND11_TYPE_CASTER(kalvex::python::Arg<Type>, const_name(Type.text));
    bool load(handle source, bool) {
        value.value = source;
        return true;
    }
    static handle cast(const kalvex::python::Arg<Type>& arg, return_value_policy, handle) {
        return arg.value.inc_ref();
    }
};

} // namespace pybind11::detail
