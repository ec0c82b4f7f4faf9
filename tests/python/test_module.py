"""The kalvex module against kalvex-cli: the same files byte for byte, the same messages."""

import pathlib
import subprocess
import threading
import sys
import warnings

import numpy
import pytest

import kalvex
from conftest import EXCHANGE_DATA, cli_message, cli_ok, run_cli, shuffled_copy


def read(path):
    return pathlib.Path(path).read_bytes()


def test_create_writes_the_file_of_the_batch_tool(examples, tmp_path):
    for distance in (0.0001, 0.02):
        cli_ok("create", examples / "head.obj", examples / "head_smile.obj", "-o",
               tmp_path / "cli.omt", "--distance", distance)
        record = kalvex.create(kalvex.read_obj(examples / "head.obj"),
                               kalvex.read_obj(examples / "head_smile.obj"), distance=distance)
        kalvex.write_omt(record, tmp_path / "py.omt")
        assert read(tmp_path / "py.omt") == read(tmp_path / "cli.omt"), distance
        assert record.name == "head_smile"
        assert (record.source, record.target) == ("head.obj", "head_smile.obj")


@pytest.mark.parametrize("weights, cli_weights", [
    (None, []), (0.5, ["--weight", "0.5"]), ([-0.25], ["--weight", "-0.25"]),
    ([1.0, 0.3], ["--weight", "1", "--weight", "0.3"])])
def test_apply_by_index_writes_the_obj_of_the_batch_tool(examples, head, smile_omt, tmp_path,
                                                         weights, cli_weights):
    files = [smile_omt] * (2 if isinstance(weights, list) and len(weights) == 2 else 1)
    cli_ok("apply", examples / "head.obj", *files, "-o", tmp_path / "cli.obj", *cli_weights)
    records = [r for f in files for r in kalvex.read_mt(f)]
    result = head.copy()
    result.positions = kalvex.apply(head, records, weights=weights)
    kalvex.write_obj(result, tmp_path / "py.obj")
    assert read(tmp_path / "py.obj") == read(tmp_path / "cli.obj")


def test_apply_by_position_on_a_renumbered_mesh(head, smile_omt, tmp_path):
    shuffled = shuffled_copy(head)
    kalvex.write_obj(shuffled, tmp_path / "shuffled.obj")
    cli_ok("apply", tmp_path / "shuffled.obj", smile_omt, "--by-position", "--weight", "0.7",
           "-o", tmp_path / "cli.obj")
    result = shuffled.copy()
    result.positions = kalvex.apply(shuffled, kalvex.read_mt(smile_omt), 0.7, by_position=True)
    kalvex.write_obj(result, tmp_path / "py.obj")
    assert read(tmp_path / "py.obj") == read(tmp_path / "cli.obj")
    # The same shape as by index on the original numbering.
    by_index = kalvex.apply(head, kalvex.read_mt(smile_omt), 0.7)
    assert sorted(map(tuple, result.positions)) == sorted(map(tuple, by_index))


def test_weight_zero_writes_the_mesh_as_read(examples, head, smile_omt, tmp_path):
    cli_ok("apply", examples / "head.obj", smile_omt, "--weight", "0", "-o", tmp_path / "cli.obj")
    kalvex.write_obj(head, tmp_path / "py.obj")
    assert read(tmp_path / "py.obj") == read(tmp_path / "cli.obj")


def test_lists_and_gltf_are_the_files_of_the_batch_tool(examples, head, smile_omt, tmp_path):
    cli_ok("pack", smile_omt, smile_omt, "-o", tmp_path / "cli.lmt")
    records = kalvex.read_mt(smile_omt) * 2
    kalvex.write_lmt(records, tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")
    assert [r.name for r in kalvex.read_mt(tmp_path / "py.lmt")] == ["smile", "smile"]
    for name in ("out.gltf", "out.glb"):
        cli_ok("export-gltf", examples / "head.obj", tmp_path / "cli.lmt", "--weight", "0.25",
               "--weight", "1", "-o", tmp_path / ("cli_" + name))
        summary = kalvex.export_gltf(head, records, tmp_path / ("py_" + name), weights=[0.25, 1])
        assert read(tmp_path / ("py_" + name)) == read(tmp_path / ("cli_" + name)), name
        assert summary["targets"] == 2


def test_a_mesh_from_arrays_writes_as_the_same_obj_read(tmp_path):
    text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nf 1 2 3 4\nf 2 5 3\n"
    (tmp_path / "quad.obj").write_text(text)
    read_back = kalvex.read_obj(tmp_path / "quad.obj")
    assert list(read_back.face_offsets) == [0, 4, 7]
    assert list(read_back.face_indices) == [0, 1, 2, 3, 1, 4, 2]
    made = [kalvex.Mesh(read_back.positions.copy(), [[0, 1, 2, 3], [1, 4, 2]]),
            kalvex.Mesh(read_back.positions.copy(), face_indices=read_back.face_indices,
                        face_offsets=read_back.face_offsets)]
    kalvex.write_obj(read_back, tmp_path / "read.obj")
    for k, mesh in enumerate(made):
        kalvex.write_obj(mesh, tmp_path / f"made{k}.obj")
        assert read(tmp_path / f"made{k}.obj") == read(tmp_path / "read.obj"), k


def test_positions_are_a_writable_view_of_the_mesh(head):
    mesh = head.copy()
    view = mesh.positions
    assert view.dtype == numpy.float32 and view.shape == (len(view), 3)
    assert numpy.shares_memory(view, mesh.positions)
    view[0] = (1, 2, 3)
    assert tuple(mesh.positions[0]) == (1, 2, 3)
    assert tuple(head.positions[0]) != (1, 2, 3)  # copy() shares nothing
    del mesh
    assert tuple(view[0]) == (1, 2, 3)  # the view keeps its mesh alive


def test_record_arrays_are_views_of_the_record(smile_omt):
    record = kalvex.read_mt(smile_omt)[0]
    assert record.indices.dtype == numpy.int32 and not record.indices.flags.writeable
    assert record.deltas.shape == (len(record.indices), 3)
    record.deltas[:] *= 2
    doubled = record.deltas.copy()
    assert numpy.array_equal(kalvex.read_mt(smile_omt)[0].deltas * 2, doubled)
    made = kalvex.MorphTarget("lift", 4, [1, 3], numpy.zeros((2, 3), numpy.float32),
                              numpy.ones((2, 3), numpy.float32), source="a.obj", target="b.obj")
    assert (made.name, made.basept, list(made.indices)) == ("lift", 4, [1, 3])


def test_names_that_are_not_utf8_keep_their_bytes(tmp_path):
    shift_jis = "笑顔".encode("cp932")
    record = kalvex.MorphTarget(shift_jis, 2, [0], numpy.zeros((1, 3), numpy.float32),
                                numpy.ones((1, 3), numpy.float32))
    kalvex.write_lmt([record], tmp_path / "sjis.lmt")
    assert b"morphtarget " + shift_jis + b"\r\n" in read(tmp_path / "sjis.lmt")
    back = kalvex.read_mt(tmp_path / "sjis.lmt")[0]
    assert back.name.encode("utf-8", "surrogateescape") == shift_jis


@pytest.mark.parametrize("command", ["apply", "combine", "export_gltf"])
def test_a_record_at_rest_is_warned_of_as_the_batch_tool_does(examples, head, smile_omt, tmp_path,
                                                              command):
    records = kalvex.read_mt(smile_omt) + [kalvex.MorphTarget("hollow", len(head.positions))]
    kalvex.write_lmt(records, tmp_path / "two.lmt")
    cli_name = command.replace("_", "-")
    out = {"apply": "x.obj", "combine": "x.omt", "export_gltf": "x.glb"}[command]
    result = run_cli(cli_name, examples / "head.obj", tmp_path / "two.lmt", "-o", tmp_path / out)
    assert result.returncode == 0, result.stderr
    expected = [line[len("kalvex-cli: warning: "):] for line in result.stderr.splitlines()]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        call = getattr(kalvex, command)
        if command == "export_gltf":
            summary = call(head, records, tmp_path / "py.glb")
            assert summary["targets"] == 2
        else:
            call(head, records)
    # The batch tool names the base by its path, the module by the mesh's name.
    assert [str(w.message) for w in caught] == [e.replace(str(examples / "head.obj"), "head.obj")
                                                for e in expected] and expected


def test_reader_warnings_are_the_batch_tool_warnings(tmp_path):
    (tmp_path / "broken.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n")
    expected = [line[len("kalvex-cli: warning: "):]
                for line in run_cli("info", tmp_path / "broken.obj").stderr.splitlines()]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        mesh = kalvex.read_obj(tmp_path / "broken.obj")
    assert [str(w.message) for w in caught] == expected and expected
    assert all(issubclass(w.category, kalvex.Warning) for w in caught)
    assert len(mesh.face_offsets) == 2


# Each row: the batch tool's arguments and the same call of the module, both run in a folder
# that holds the files, so that both name them alike.
ERROR_CASES = {
    "counts differ": (["create", "head.obj", "tri.obj", "-o", "x.omt"],
                      lambda: kalvex.create(kalvex.read_obj("head.obj"),
                                            kalvex.read_obj("tri.obj"))),
    "nothing moved": (["create", "head.obj", "head.obj", "-o", "x.omt"],
                      lambda: kalvex.create(kalvex.read_obj("head.obj"),
                                            kalvex.read_obj("head.obj"))),
    "no vertices": (["create", "empty.obj", "head.obj", "-o", "x.omt"],
                    lambda: kalvex.create(kalvex.read_obj("empty.obj"),
                                          kalvex.read_obj("head.obj"))),
    "no such file": (["info", "missing.obj"], lambda: kalvex.read_obj("missing.obj")),
    "not an obj": (["info", "head.mtl"], lambda: kalvex.read_obj("head.mtl")),
    "broken list": (["list", "broken.lmt"], lambda: kalvex.read_mt("broken.lmt")),
    "other vertex count": (
        ["apply", "tri.obj", "smile.omt", "-o", "x.obj"],
        lambda: kalvex.apply(kalvex.read_obj("tri.obj"), kalvex.read_mt("smile.omt"))),
    "no match by position": (
        ["apply", "tri.obj", "smile.omt", "--by-position", "-o", "x.obj"],
        lambda: kalvex.apply(kalvex.read_obj("tri.obj"), kalvex.read_mt("smile.omt"),
                             by_position=True)),
    "no mirror partner": (
        ["mirror", "side.obj", "lift.omt", "-o", "x.lmt"],
        lambda: kalvex.mirror(kalvex.read_obj("side.obj"), kalvex.read_mt("lift.omt"))),
    "split elsewhere": (
        ["split", "tri.obj", "smile.omt", "-o", "x.lmt"],
        lambda: kalvex.split(kalvex.read_obj("tri.obj"), kalvex.read_mt("smile.omt"))),
    "combine elsewhere": (
        ["combine", "tri.obj", "smile.omt", "-o", "x.omt"],
        lambda: kalvex.combine(kalvex.read_obj("tri.obj"), kalvex.read_mt("smile.omt"))),
    "transfer elsewhere": (
        ["transfer", "tri.obj", "smile.omt", "--to", "head.obj", "-o", "x.lmt"],
        lambda: kalvex.transfer(kalvex.read_obj("tri.obj"), kalvex.read_mt("smile.omt"),
                                kalvex.read_obj("head.obj"))),
    "transfer without faces": (
        ["transfer", "dots.obj", "smile.omt", "--by-position", "--to", "head.obj", "-o", "x.lmt"],
        lambda: kalvex.transfer(kalvex.read_obj("dots.obj"), kalvex.read_mt("smile.omt"),
                                kalvex.read_obj("head.obj"), by_position=True)),
    "transfer keeps nothing": (
        ["transfer", "head.obj", "smile.omt", "--to", "head.obj", "--distance", "1000", "-o",
         "x.lmt"],
        lambda: kalvex.transfer(kalvex.read_obj("head.obj"), kalvex.read_mt("smile.omt"),
                                kalvex.read_obj("head.obj"), distance=1000)),
    "retarget onto another topology": (
        ["retarget", "head.obj", "smile.omt", "--to", "tri.obj", "-o", "x.lmt"],
        lambda: kalvex.retarget(kalvex.read_obj("head.obj"), kalvex.read_mt("smile.omt"),
                                kalvex.read_obj("tri.obj"))),
    "retarget elsewhere": (
        ["retarget", "tri.obj", "smile.omt", "--to", "tri.obj", "-o", "x.lmt"],
        lambda: kalvex.retarget(kalvex.read_obj("tri.obj"), kalvex.read_mt("smile.omt"),
                                kalvex.read_obj("tri.obj"))),
    "retarget keeps nothing": (
        ["retarget", "head.obj", "smile.omt", "--to", "head.obj", "--distance", "1000",
         "--space", "gradient", "-o", "x.lmt"],
        lambda: kalvex.retarget(kalvex.read_obj("head.obj"), kalvex.read_mt("smile.omt"),
                                kalvex.read_obj("head.obj"), space="gradient", distance=1000)),
    "import not a scene": (["import", "head.obj", "-o", "x.obj", "--targets", "x.lmt"],
                           lambda: kalvex.import_scene("head.obj")),
    "import missing": (["import", "missing.glb", "-o", "x.obj", "--targets", "x.lmt"],
                       lambda: kalvex.import_scene("missing.glb")),
    "import broken": (["import", "broken.gltf", "-o", "x.obj", "--targets", "x.lmt"],
                      lambda: kalvex.import_scene("broken.gltf")),
    "import no such mesh": (
        ["import", "shape_cube.fbx", "--mesh", "nose", "-o", "x.obj", "--targets", "x.lmt"],
        lambda: kalvex.import_scene("shape_cube.fbx", mesh="nose")),
    "only empty records": (
        ["apply", "head.obj", "empty.lmt", "-o", "x.obj"],
        lambda: kalvex.apply(kalvex.read_obj("head.obj"), kalvex.read_mt("empty.lmt"))),
}
# Where the batch tool names its options, the module names its keywords.
CLI_TO_PYTHON = [("--by-position", "by_position=True"), ("--max-distance", "max_distance"),
                 ("--distance", "distance"), ("; nothing written", "")]


@pytest.mark.parametrize("case", ERROR_CASES)
def test_errors_carry_the_batch_tool_message(examples, smile_omt, tmp_path, monkeypatch, case):
    for name in ("head.obj", "head.mtl"):
        (tmp_path / name).write_bytes(read(examples / name))
    (tmp_path / "tri.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")
    (tmp_path / "empty.obj").write_text("# nothing\n")
    (tmp_path / "dots.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\n")
    # A triangle far from its reflection: neither partners nor the surface for the mirror.
    (tmp_path / "side.obj").write_text("v 1 0 0\nv 2 0 0\nv 1 1 0\nf 1 2 3\n")
    (tmp_path / "lift.omt").write_text("basept 3\nsource side.obj\ntarget lifted.obj\n"
                                       "v 1 0 0\nd 0 0 1\ni 0\n")
    (tmp_path / "broken.gltf").write_text('{"asset": {"version": "2.0"}, "meshes": [')
    (tmp_path / "shape_cube.fbx").write_bytes(read(EXCHANGE_DATA / "shape_cube.fbx"))
    (tmp_path / "smile.omt").write_bytes(read(smile_omt))
    (tmp_path / "broken.lmt").write_bytes(
        b"#Created by Kalvex\r\n\r\nmorphtarget a\r\nbasept 2\r\ni 5\r\nv 0 0 0\r\nd 1 0 0\r\n")
    kalvex.write_lmt([kalvex.MorphTarget("hollow", 176)], tmp_path / "empty.lmt")
    arguments, call = ERROR_CASES[case]
    expected = cli_message(run_cli(*arguments, cwd=tmp_path))
    for cli_text, python_text in CLI_TO_PYTHON:
        expected = expected.replace(cli_text, python_text)
    monkeypatch.chdir(tmp_path)
    with pytest.raises(kalvex.Error) as error:
        call()
    assert str(error.value) == expected
    assert not any((tmp_path / name).exists() for name in ("x.omt", "x.lmt", "x.glb", "x.obj"))


def test_files_that_cannot_be_written_raise_and_keep_the_old_file(head, smile_omt, tmp_path):
    (tmp_path / "keep.lmt").write_bytes(b"old")
    with pytest.raises(kalvex.Error, match=r"must be an \.lmt file"):
        kalvex.write_lmt(kalvex.read_mt(smile_omt), tmp_path / "keep.txt")
    with pytest.raises(kalvex.Error, match="cannot"):
        kalvex.write_lmt(kalvex.read_mt(smile_omt), tmp_path / "no" / "such" / "x.lmt")
    with pytest.raises(kalvex.Error, match="cannot"):
        kalvex.write_obj(head, tmp_path / "no" / "x.obj")
    assert read(tmp_path / "keep.lmt") == b"old"


Q = numpy.zeros((4, 3), numpy.float32)


@pytest.mark.parametrize("call, error, text", [
    (lambda: kalvex.Mesh(numpy.zeros((4, 3)), [[0, 1, 2]]), TypeError, "not a float64 array"),
    (lambda: kalvex.Mesh(numpy.zeros((4, 2), numpy.float32)), ValueError, "shape (4, 2)"),
    (lambda: kalvex.Mesh(numpy.zeros(12, numpy.float32)), ValueError, "shape (12,)"),
    (lambda: kalvex.Mesh(Q, [[0, 1, 4]]), ValueError, "vertex index 4 is outside 0..3"),
    (lambda: kalvex.Mesh(Q, [[0, 1, -1]]), ValueError, "vertex index -1"),
    (lambda: kalvex.Mesh(Q, [[]]), ValueError, "face 0 has no corners"),
    (lambda: kalvex.Mesh(Q, [[0, 1.5, 2]]), TypeError, "must be integers"),
    (lambda: kalvex.Mesh(Q, face_indices=[0, 1, 2], face_offsets=[0, 2]), ValueError,
     "end at len(face_indices)"),
    (lambda: kalvex.Mesh(Q, face_indices=[0, 1, 2]), TypeError, "go together"),
    (lambda: kalvex.MorphTarget("a", 2, [0], Q[:1], Q[:2]), ValueError, "not a sound"),
    (lambda: kalvex.MorphTarget("a", 2, [0], Q[:1], Q[:1].astype(numpy.float64)), TypeError,
     "deltas must be a float32 array"),
    (lambda: kalvex.apply(kalvex.Mesh(Q), [Q]), TypeError, "kalvex.MorphTarget"),
    (lambda: kalvex.apply(kalvex.Mesh(Q), [], weights="x"), TypeError, "weights"),
    (lambda: kalvex.mirror(kalvex.Mesh(Q), [], axis="w"), ValueError, "axis must be"),
    (lambda: kalvex.split(kalvex.Mesh(Q), [], falloff=-1), ValueError, "at least 0"),
    (lambda: kalvex.create(kalvex.Mesh(Q), kalvex.Mesh(Q), distance=-1), ValueError,
     "distance must be a finite number of at least 0"),
    (lambda: kalvex.apply(kalvex.Mesh(Q), [kalvex.MorphTarget("a", 2, [0], Q[:1], Q[:1])],
                          distance=float("inf")), ValueError, "distance must be a finite number"),
    (lambda: kalvex.transfer(kalvex.Mesh(Q), [], kalvex.Mesh(Q), max_angle=200), ValueError,
     "max_angle must be a number of degrees from 0 to 180"),
    (lambda: kalvex.transfer(kalvex.Mesh(Q), [], kalvex.Mesh(Q), max_distance="far"), TypeError,
     "max_distance must be a number or None, not str"),
    (lambda: kalvex.transfer(kalvex.Mesh(Q), [], kalvex.Mesh(Q), max_distance=float("nan")),
     ValueError, "max_distance must be a finite number"),
    (lambda: kalvex.transfer(kalvex.Mesh(Q), (Q,), kalvex.Mesh(Q)), TypeError,
     "kalvex.MorphTarget"),
    (lambda: kalvex.transfer(kalvex.Mesh(Q), [], Q), TypeError,
     "to must be a kalvex.Mesh, not ndarray"),
    (lambda: kalvex.retarget(kalvex.Mesh(Q), [], kalvex.Mesh(Q), space="rigid"), ValueError,
     "space must be 'global', 'local' or 'gradient', not 'rigid'"),
    (lambda: kalvex.retarget(kalvex.Mesh(Q), [], kalvex.Mesh(Q), radius=-1), ValueError,
     "radius must be a finite number of at least 0"),
    (lambda: kalvex.retarget(kalvex.Mesh(Q), [], kalvex.Mesh(Q), landmarks=3),
     TypeError, "landmarks must be the path of a PAIRS file"),
    (lambda: kalvex.import_scene("a.glb", mesh=3), TypeError, "mesh must be a str or bytes"),
])
def test_wrong_arrays_are_refused_with_what_they_are(call, error, text):
    with pytest.raises(error) as raised:
        call()
    assert text in str(raised.value)


def test_arrays_keep_their_size(head):
    mesh = head.copy()
    with pytest.raises(ValueError, match="keeps them"):
        mesh.positions = numpy.zeros((3, 3), numpy.float32)


def grid(n):
    """An n x n grid of quads on the unit square, z = 0."""
    xs = numpy.linspace(0, 1, n, dtype=numpy.float32)
    x, y = numpy.meshgrid(xs, xs)
    positions = numpy.stack([x.ravel(), y.ravel(), numpy.zeros(n * n, numpy.float32)], 1)
    i = numpy.arange(n * n).reshape(n, n)
    quads = numpy.stack([i[:-1, :-1], i[:-1, 1:], i[1:, 1:], i[1:, :-1]], -1).reshape(-1, 4)
    return kalvex.Mesh(positions, quads)


def wave(mesh):
    rows = len(mesh.positions)
    return kalvex.MorphTarget("wave", rows, numpy.arange(rows), mesh.positions.copy(),
                              numpy.random.default_rng(1).random((rows, 3), dtype=numpy.float32))


def long_calls():
    source, target = grid(300), grid(290)
    record = wave(source)
    moved = source.copy()
    moved.positions = kalvex.apply(source, [record])
    return {
        "apply": lambda: kalvex.apply(source, [record]),
        "transfer": lambda: kalvex.transfer(source, [record], target),
        "create": lambda: kalvex.create(source, moved),
        "mirror": lambda: kalvex.mirror(source, [record], axis="y", distance=0.01),
    }


def overlap(call):
    """Whether two threads were inside `call` at once: each notes when it enters and leaves.
    With a switch interval far longer than the test, a thread holding the interpreter lock is
    never made to give it up, so a call that kept it would run to its end before the other
    thread could note its entry: the notes could only read enter, leave, enter, leave."""
    notes = []
    start = threading.Barrier(2)

    def run():
        start.wait()
        notes.append("enter")
        call()
        notes.append("leave")

    threads = [threading.Thread(target=run) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return notes[:2] == ["enter", "enter"]


@pytest.mark.parametrize("name", ["apply", "transfer", "create", "mirror"])
def test_long_calls_release_the_interpreter_lock(name):
    call = long_calls()[name]
    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        # A released lock lets the other thread in unless the system leaves it waiting for the
        # whole call, as a loaded machine may for a short call; enough tries make that moot, while
        # a kept lock overlaps in none.
        assert any(overlap(call) for _ in range(20))
    finally:
        sys.setswitchinterval(interval)


def test_the_readme_example_runs_as_written(examples, tmp_path):
    readme = (examples.parent / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index("\n## Python\n"):]
    code = section[section.index("```python\n") + 10:section.index("\n```\n")]
    (tmp_path / "examples").symlink_to(examples)
    (tmp_path / "example.py").write_text(code + "\n")
    ran = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, capture_output=True,
                         text=True)
    assert ran.returncode == 0, ran.stderr
    cli_ok("create", examples / "head.obj", examples / "head_smile.obj", "-o",
           tmp_path / "head_smile.omt")  # an .omt names its record after its file
    cli_ok("transfer", examples / "head.obj", tmp_path / "head_smile.omt", "--to",
           examples / "head_lod.obj", "-o", tmp_path / "cli.lmt")
    # The batch tool's record went through its file, which keeps six decimals; the example's
    # did not.
    (got,) = kalvex.read_mt(tmp_path / "smile_lod.lmt")
    (want,) = kalvex.read_mt(tmp_path / "cli.lmt")
    assert (got.name, got.basept, got.source) == (want.name, want.basept, want.source)
    assert numpy.array_equal(got.indices, want.indices)
    numpy.testing.assert_allclose(got.deltas, want.deltas, atol=2e-6)
