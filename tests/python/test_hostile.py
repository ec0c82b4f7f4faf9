"""The module on hostile files: the refusals of the core come as kalvex.Error, exhausted memory
as MemoryError, and non-finite values are refused with the place; the interpreter survives."""

import subprocess
import sys
import textwrap

import numpy
import pytest

import kalvex

TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
BUFFER = ('{"uri": "data:application/octet-stream;base64,'
          'AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA", "byteLength": 36}')


def triangle_gltf(extra=""):
    return ('{"asset": {"version": "2.0"}, "buffers": [' + BUFFER + '],'
            ' "bufferViews": [{"buffer": 0, "byteLength": 36}],'
            ' "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],'
            ' "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]' + extra + '}')


@pytest.mark.parametrize("name, text, says", [
    ("deep.gltf", triangle_gltf(', "extras": ' + "[" * 30000 + "]" * 30000),
     "the JSON nests deeper than 256 levels"),
    ("deep.fbx", "; FBX 7.4.0 project file\n" + "A: {\n" * 50000 + "}\n" * 50000,
     "the nodes nest more than 256 levels deep"),
    ("outside.gltf", triangle_gltf().replace(
        BUFFER, '{"uri": "../../../../../../etc/passwd", "byteLength": 36}'),
     "lies outside the file's folder"),
], ids=["deep json", "deep fbx", "outside"])
def test_files_that_would_crash_or_read_outside_are_refused(tmp_path, name, text, says):
    path = tmp_path / name
    path.write_text(text)
    with pytest.raises(kalvex.Error, match=says):
        kalvex.import_scene(path)


def test_exhausted_memory_is_a_memory_error(tmp_path):
    obj = tmp_path / "big.obj"
    with obj.open("w") as f:
        f.writelines(f"v {i * 0.001} 1.5 2.25\n" for i in range(1000000))
    # Under a limit a little above what the interpreter already uses, in a process of its own.
    script = textwrap.dedent(f"""
        import resource, kalvex
        with open("/proc/self/status") as status:
            used = next(int(l.split()[1]) for l in status if l.startswith("VmSize:")) * 1024
        resource.setrlimit(resource.RLIMIT_AS, (used + (60 << 20), resource.RLIM_INFINITY))
        try:
            kalvex.read_obj({str(obj)!r})
            print("read")
        except MemoryError:
            print("MemoryError")
        """)
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert result.stdout.strip() == "MemoryError", result.stderr


def test_non_finite_inputs_are_refused_with_the_place(tmp_path):
    (tmp_path / "tri.obj").write_text(TRIANGLE)
    (tmp_path / "inf.obj").write_text(TRIANGLE.replace("v 1 0 0", "v 1 inf 0"))
    tri, bad = kalvex.read_obj(tmp_path / "tri.obj"), kalvex.read_obj(tmp_path / "inf.obj")
    with pytest.raises(kalvex.Error, match="vertex 2 is not a finite point"):
        kalvex.create(bad, tri)
    moved = kalvex.read_obj(tmp_path / "tri.obj")
    positions = moved.positions.copy()
    positions[2, 2] = 1
    moved.positions = positions
    record = kalvex.create(tri, moved)
    for distance in (float("nan"), float("inf"), -1.0):
        with pytest.raises(ValueError, match="distance must be a finite number"):
            kalvex.apply(tri, [record], distance=distance)
        with pytest.raises(ValueError, match="distance must be a finite number"):
            kalvex.create(tri, moved, distance=distance)
    with pytest.raises(ValueError, match="not a finite number"):
        kalvex.apply(tri, [record], weights=float("nan"))
    assert numpy.isfinite(kalvex.apply(tri, [record], weights=0.5)).all()
