# The kalvex package's types, checked against the built extension by mypy's stubtest.
import os
from typing import Any, Literal, Sequence, SupportsFloat, overload

import numpy
import numpy.typing

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Name = str | bytes
_Floats = numpy.typing.NDArray[numpy.float32]
_Ints = numpy.typing.NDArray[numpy.int32]
_Weights = SupportsFloat | Sequence[SupportsFloat] | numpy.typing.ArrayLike | None

__version__: str

class Error(Exception): ...
class Warning(UserWarning): ...

class Material:
    @property
    def name(self) -> str: ...
    @property
    def ambient(self) -> tuple[float, float, float, float]: ...
    @property
    def diffuse(self) -> tuple[float, float, float, float]: ...
    @property
    def specular(self) -> tuple[float, float, float, float]: ...
    @property
    def shininess(self) -> float: ...

class Mesh:
    def __init__(
        self,
        positions: numpy.typing.ArrayLike,
        faces: Sequence[Sequence[int]] | numpy.typing.ArrayLike | None = None,
        *,
        face_indices: numpy.typing.ArrayLike | None = None,
        face_offsets: numpy.typing.ArrayLike | None = None,
        name: _Name = "",
    ) -> None: ...
    @property
    def positions(self) -> _Floats: ...
    @positions.setter
    def positions(self, rows: numpy.typing.ArrayLike) -> None: ...
    @property
    def face_offsets(self) -> _Ints: ...
    @property
    def face_indices(self) -> _Ints: ...
    @property
    def normals(self) -> _Floats: ...
    @property
    def normal_indices(self) -> _Ints: ...
    @property
    def tex_coords(self) -> _Floats: ...
    @property
    def tex_coord_indices(self) -> _Ints: ...
    @property
    def face_materials(self) -> _Ints: ...
    @property
    def materials(self) -> list[Material]: ...
    @property
    def name(self) -> str: ...
    @name.setter
    def name(self, name: _Name) -> None: ...
    def __len__(self) -> int: ...
    def copy(self) -> Mesh: ...
    def __copy__(self) -> Mesh: ...
    def __deepcopy__(self, memo: Any) -> Mesh: ...
    def __getstate__(self) -> tuple[Any, ...]: ...
    def __setstate__(self, state: tuple[Any, ...]) -> None: ...

class MorphTarget:
    def __init__(
        self,
        name: _Name = "",
        basept: int = 0,
        indices: numpy.typing.ArrayLike | None = None,
        vertices: numpy.typing.ArrayLike | None = None,
        deltas: numpy.typing.ArrayLike | None = None,
        source: _Name = "",
        target: _Name = "",
    ) -> None: ...
    @property
    def name(self) -> str: ...
    @name.setter
    def name(self, name: _Name) -> None: ...
    @property
    def source(self) -> str: ...
    @source.setter
    def source(self, name: _Name) -> None: ...
    @property
    def target(self) -> str: ...
    @target.setter
    def target(self, name: _Name) -> None: ...
    @property
    def basept(self) -> int: ...
    @basept.setter
    def basept(self, basept: int) -> None: ...
    @property
    def indices(self) -> _Ints: ...
    @property
    def vertices(self) -> _Floats: ...
    @vertices.setter
    def vertices(self, rows: numpy.typing.ArrayLike) -> None: ...
    @property
    def deltas(self) -> _Floats: ...
    @deltas.setter
    def deltas(self, rows: numpy.typing.ArrayLike) -> None: ...
    def __copy__(self) -> MorphTarget: ...
    def __deepcopy__(self, memo: Any) -> MorphTarget: ...
    def __getstate__(self) -> tuple[Any, ...]: ...
    def __setstate__(self, state: tuple[Any, ...]) -> None: ...

class TransferResult:
    @property
    def records(self) -> list[MorphTarget]: ...
    @property
    def target_vertices(self) -> int: ...
    @property
    def out_of_reach(self) -> int: ...
    @property
    def filled(self) -> int: ...

class MirrorResult:
    @property
    def records(self) -> list[MorphTarget]: ...
    @property
    def vertices(self) -> int: ...
    @property
    def partners(self) -> int: ...
    @property
    def by_surface(self) -> int: ...
    @property
    def without_partner(self) -> int: ...

def read_obj(path: _Path) -> Mesh: ...
def write_obj(mesh: Mesh, path: _Path) -> None: ...
def read_mt(path: _Path) -> list[MorphTarget]: ...
def write_omt(record: MorphTarget, path: _Path) -> None: ...
def write_lmt(records: Sequence[MorphTarget], path: _Path, weights: _Weights = None) -> None: ...
def create(source: Mesh, target: Mesh, distance: float = 0.0001) -> MorphTarget: ...
def apply(
    base: Mesh,
    records: Sequence[MorphTarget],
    weights: _Weights = None,
    by_position: bool = False,
    distance: float = 0.0001,
) -> _Floats: ...
def export_gltf(
    base: Mesh,
    records: Sequence[MorphTarget],
    path: _Path,
    weights: _Weights = None,
    by_position: bool = False,
    distance: float = 0.0001,
    dense: bool = False,
) -> dict[str, int]: ...
@overload
def transfer(
    source: Mesh,
    records: Sequence[MorphTarget],
    to: Mesh,
    by_position: bool = False,
    distance: float = 0.0001,
    max_distance: float | None = None,
    max_angle: float = 90,
    fill: bool = True,
    *,
    counts: Literal[False] = False,
) -> list[MorphTarget]: ...
@overload
def transfer(
    source: Mesh,
    records: Sequence[MorphTarget],
    to: Mesh,
    by_position: bool = False,
    distance: float = 0.0001,
    max_distance: float | None = None,
    max_angle: float = 90,
    fill: bool = True,
    *,
    counts: Literal[True],
) -> TransferResult: ...
def retarget(
    source: Mesh,
    records: Sequence[MorphTarget],
    to: Mesh,
    space: Literal["global", "local", "gradient"] = "local",
    radius: float = 0.05,
    scale: bool = False,
    distance: float = 0.0001,
    by_position: bool = False,
    landmarks: _Path | Sequence[tuple[int, int]] | numpy.typing.ArrayLike | None = None,
) -> list[MorphTarget]: ...
def wrap(
    source: Mesh,
    to: Mesh,
    landmarks: _Path | Sequence[tuple[int, int]] | numpy.typing.ArrayLike,
    iterations: int = 10,
    stiffness: tuple[float, float] = (50, 2),
    max_distance: float | None = 0.1,
    max_angle: float = 60,
) -> Mesh: ...
@overload
def mirror(
    source: Mesh,
    records: Sequence[MorphTarget],
    axis: Literal["x", "y", "z"] = "x",
    distance: float = 0.0001,
    max_distance: float = 0.01,
    *,
    counts: Literal[False] = False,
) -> list[MorphTarget]: ...
@overload
def mirror(
    source: Mesh,
    records: Sequence[MorphTarget],
    axis: Literal["x", "y", "z"] = "x",
    distance: float = 0.0001,
    max_distance: float = 0.01,
    *,
    counts: Literal[True],
) -> MirrorResult: ...
def split(
    source: Mesh,
    records: Sequence[MorphTarget],
    axis: Literal["x", "y", "z"] = "x",
    falloff: float = 0.1,
) -> list[MorphTarget]: ...
def combine(
    base: Mesh,
    records: Sequence[MorphTarget],
    weights: _Weights = None,
    by_position: bool = False,
    distance: float = 0.0001,
    name: _Name | None = None,
) -> MorphTarget: ...
def import_scene(path: _Path, mesh: _Name | None = None) -> tuple[Mesh, list[MorphTarget], list[float]]: ...
