"""transfer, retarget, mirror, split, combine, import_scene and wrap against the batch tool's
commands of the
same names: the same records, byte for byte in the files both write."""

import pathlib
import warnings

import numpy
import pytest

import kalvex
from conftest import EXCHANGE_DATA, cli_message, cli_ok, packed_examples, run_cli, shuffled_copy


def read(path):
    return pathlib.Path(path).read_bytes()


@pytest.fixture
def records(examples, tmp_path):
    """The example head's three expressions, as kalvex-cli create and pack make them."""
    return packed_examples(examples, tmp_path)


@pytest.mark.parametrize("options, keywords", [
    ([], {}), (["--no-fill", "--max-angle", "60"], {"fill": False, "max_angle": 60}),
    (["--max-distance", "0.05", "--distance", "0.001"], {"max_distance": 0.05, "distance": 0.001})])
def test_transfer_gives_the_records_of_the_batch_tool(examples, head, records, tmp_path,
                                                      options, keywords):
    targets = [tmp_path / "head_shuffled.obj", examples / "head_lod.obj"]
    kalvex.write_obj(shuffled_copy(head), targets[0])
    for target in targets:
        cli_ok("transfer", examples / "head.obj", records, "--to", target, "-o",
               tmp_path / "cli.lmt", *options)
        moved = kalvex.transfer(head, kalvex.read_mt(records), kalvex.read_obj(target),
                                **keywords)
        kalvex.write_lmt(moved, tmp_path / "py.lmt")
        assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt"), target.name


def test_transfer_by_position_from_a_renumbered_source(examples, head, records, tmp_path):
    # The records were made on head.obj; the source here numbers the same vertices otherwise.
    source = tmp_path / "head_shuffled.obj"
    kalvex.write_obj(shuffled_copy(head), source)
    cli_ok("transfer", source, records, "--by-position", "--to", examples / "head_lod.obj", "-o",
           tmp_path / "cli.lmt")
    moved = kalvex.transfer(kalvex.read_obj(source), kalvex.read_mt(records),
                            kalvex.read_obj(examples / "head_lod.obj"), by_position=True)
    kalvex.write_lmt(moved, tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")
    by_index = kalvex.transfer(head, kalvex.read_mt(records),
                               kalvex.read_obj(examples / "head_lod.obj"))
    assert [r.name for r in moved] == [r.name for r in by_index]
    assert all(r.source == "head_lod.obj" for r in moved)


RETARGET_DATA = pathlib.Path(__file__).resolve().parents[1] / "retarget" / "data" / "retarget"


@pytest.mark.parametrize("options, keywords", [
    ([], {}), (["--space", "global"], {"space": "global"}),
    (["--space", "local", "--scale", "--radius", "0.1"], {"scale": True, "radius": 0.1}),
    (["--space", "gradient", "--distance", "0.001"], {"space": "gradient", "distance": 0.001})])
def test_retarget_gives_the_records_of_the_batch_tool(tmp_path, options, keywords):
    source, records = RETARGET_DATA / "suzanne.obj", RETARGET_DATA / "suzanne_expressions.lmt"
    target = RETARGET_DATA / "suzanne_bent.obj"
    cli_ok("retarget", source, records, "--to", target, "-o", tmp_path / "cli.lmt", *options)
    moved = kalvex.retarget(kalvex.read_obj(source), kalvex.read_mt(records),
                            kalvex.read_obj(target), **keywords)
    kalvex.write_lmt(moved, tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")
    assert [r.name for r in moved] == ["blink_L", "jaw_open", "smile", "brow_raise"]
    assert all(r.source == "suzanne_bent.obj" and r.basept == 507 for r in moved)


def test_retarget_onto_a_turned_head_turns_the_moves():
    source = kalvex.read_obj(RETARGET_DATA / "suzanne.obj")
    records = kalvex.read_mt(RETARGET_DATA / "suzanne_expressions.lmt")
    turned = kalvex.read_obj(RETARGET_DATA / "suzanne_turned.obj")
    truths = kalvex.read_mt(RETARGET_DATA / "suzanne_turned_truth.lmt")
    for space in ("local", "gradient"):
        for got, truth in zip(kalvex.retarget(source, records, turned, space=space), truths):
            assert list(got.indices) == list(truth.indices)
            assert abs(got.deltas - truth.deltas).max() < 1e-4, (space, got.name)


@pytest.mark.parametrize("distance", [0.0001, 0.01])
def test_mirror_gives_the_records_of_the_batch_tool(examples, head, records, tmp_path, distance):
    cli_ok("mirror", examples / "head.obj", records, "--distance", distance, "-o",
           tmp_path / "cli.lmt")
    mirrored = kalvex.mirror(head, kalvex.read_mt(records), distance=distance)
    kalvex.write_lmt(mirrored, tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")


@pytest.mark.parametrize("falloff", [0.1, 0.0, 0.5])
def test_split_gives_the_records_of_the_batch_tool(examples, head, records, tmp_path, falloff):
    cli = cli_ok("split", examples / "head.obj", records, "--falloff", falloff, "-o",
                 tmp_path / "cli.lmt")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        halves = kalvex.split(head, kalvex.read_mt(records), falloff=falloff)
    # A half that keeps no vertex is said so, as the batch tool says it.
    assert [f"kalvex-cli: warning: {w.message}; written all the same" for w in caught] == \
        cli.stderr.splitlines()
    kalvex.write_lmt(halves, tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")
    assert [r.name[-2:] for r in halves[:2]] == ["_L", "_R"]


def test_combine_gives_the_record_of_the_batch_tool(examples, head, records, tmp_path):
    count = len(kalvex.read_mt(records))
    weights = [0.5] * count
    cli_ok("combine", examples / "head.obj", records, *sum((["--weight", "0.5"] for _ in weights),
                                                          []), "--name", "half", "-o",
           tmp_path / "cli.lmt")
    mix = kalvex.combine(head, kalvex.read_mt(records), weights, name="half")
    kalvex.write_lmt([mix], tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")


@pytest.mark.parametrize("scene", ["head.glb", "head.gltf", "shape_cube.fbx"])
def test_import_scene_writes_the_files_of_the_batch_tool(examples, records, tmp_path, scene):
    if scene.endswith(".fbx"):
        path = EXCHANGE_DATA / scene
    else:
        path = tmp_path / scene
        cli_ok("export-gltf", examples / "head.obj", records, "--weight", "0.25", "-o", path)
    stem = scene.split(".")[0]
    (tmp_path / "cli").mkdir()
    (tmp_path / "py").mkdir()
    cli_ok("import", path, "-o", tmp_path / "cli" / f"{stem}.obj", "--targets",
           tmp_path / "cli" / f"{stem}.lmt")
    mesh, imported, weights = kalvex.import_scene(path)
    kalvex.write_obj(mesh, tmp_path / "py" / f"{stem}.obj")
    kalvex.write_lmt(imported, tmp_path / "py" / f"{stem}.lmt", weights=weights)
    written = sorted(p.name for p in (tmp_path / "cli").iterdir())
    assert sorted(p.name for p in (tmp_path / "py").iterdir()) == written
    assert f"{stem}.mtl" in written
    for name in written:
        assert read(tmp_path / "py" / name) == read(tmp_path / "cli" / name), name
    assert len(weights) == len(imported) > 0
    if not scene.endswith(".fbx"):
        assert weights == [0.25] * len(imported)
        assert [r.name for r in imported] == [r.name for r in kalvex.read_mt(records)]


def test_import_scene_reads_the_mesh_it_is_given(examples, records, tmp_path):
    kalvex.export_gltf(kalvex.read_obj(examples / "head.obj"), kalvex.read_mt(records),
                       tmp_path / "head.glb")
    mesh, imported, _ = kalvex.import_scene(tmp_path / "head.glb", mesh="head.obj")
    assert mesh.name == "head.obj" and len(imported) == 3
    with pytest.raises(kalvex.Error, match='holds no mesh or node named "nose"'):
        kalvex.import_scene(tmp_path / "head.glb", mesh="nose")


WRAP_DATA = pathlib.Path(__file__).resolve().parents[1] / "wrap" / "data" / "wrap"


def test_wrap_gives_the_mesh_of_the_batch_tool(tmp_path):
    source, target = WRAP_DATA / "head.obj", WRAP_DATA / "warped.obj"
    pairs = WRAP_DATA / "pairs.txt"
    cli_ok("wrap", source, "--to", target, "--landmarks", pairs, "-o", tmp_path / "cli.obj",
           "--iterations", 6, "--stiffness", "40,1", "--max-angle", 70, "--max-distance", 0.2)
    head, warped = kalvex.read_obj(source), kalvex.read_obj(target)
    options = dict(iterations=6, stiffness=(40, 1), max_angle=70, max_distance=0.2)
    kalvex.write_obj(kalvex.wrap(head, warped, pairs, **options), tmp_path / "py.obj")
    assert read(tmp_path / "py.obj") == read(tmp_path / "cli.obj")
    # The pairs given as numbers instead of a file give the same fit.
    numbers = [tuple(map(int, line.split())) for line in pairs.read_text().splitlines()
               if not line.startswith("#")]
    fitted = kalvex.wrap(head, warped, numpy.array(numbers), **options)
    kalvex.write_obj(fitted, tmp_path / "numbers.obj")
    assert read(tmp_path / "numbers.obj") == read(tmp_path / "cli.obj")
    assert fitted.name == "head.obj"


def test_wrap_refuses_as_the_batch_tool_does(tmp_path):
    source, target = WRAP_DATA / "head.obj", WRAP_DATA / "warped.obj"
    (tmp_path / "range.txt").write_text("0 0\n1 1\n\n3 4498\n")
    (tmp_path / "word.txt").write_text("0 0\nnose 1\n")
    head, warped = kalvex.read_obj(source), kalvex.read_obj(target)
    for name in ("range.txt", "word.txt"):
        path = tmp_path / name
        # Run beside the meshes, the batch tool names them as the module does.
        expected = cli_message(run_cli("wrap", "head.obj", "--to", "warped.obj", "--landmarks",
                                       path, "-o", tmp_path / "out.obj", cwd=WRAP_DATA))
        with pytest.raises(kalvex.Error) as raised:
            kalvex.wrap(head, warped, path)
        assert str(raised.value) == expected
    with pytest.raises(kalvex.Error, match="at least 3 landmark pairs, and there are 2"):
        kalvex.wrap(head, warped, [(0, 0), (1, 1)])
    with pytest.raises(ValueError, match="pair 1 has 3 numbers"):
        kalvex.wrap(head, warped, [(0, 0, 0)] * 3)
    with pytest.raises(TypeError, match="landmarks must be the path of a PAIRS file"):
        kalvex.wrap(head, warped, 3)
    with pytest.raises(ValueError, match="stiffness takes HIGH,LOW: .* not 1,5"):
        kalvex.wrap(head, warped, [(0, 0), (1, 1), (2, 2)], stiffness=(1, 5))


def test_retarget_with_landmarks_gives_the_records_of_the_batch_tool(tmp_path):
    # The head's nose raised, carried to the warped and remeshed head through the wrap.
    head, warped = kalvex.read_obj(WRAP_DATA / "head.obj"), kalvex.read_obj(WRAP_DATA / "warped.obj")
    raised = head.copy()
    p = raised.positions
    p[:, 1] += 0.05 * numpy.exp(-((p[:, 0] ** 2 + p[:, 1] ** 2 + (p[:, 2] - 1.16) ** 2)
                                  / (2 * 0.1 ** 2)))
    nose = kalvex.create(head, raised)
    kalvex.write_omt(nose, tmp_path / "nose.omt")
    pairs = WRAP_DATA / "pairs.txt"
    cli_ok("retarget", WRAP_DATA / "head.obj", tmp_path / "nose.omt", "--to",
           WRAP_DATA / "warped.obj", "--landmarks", pairs, "-o", tmp_path / "cli.lmt")
    moved = kalvex.retarget(head, kalvex.read_mt(tmp_path / "nose.omt"), warped, landmarks=pairs)
    kalvex.write_lmt(moved, tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")
    assert moved[0].basept == len(warped.positions)
