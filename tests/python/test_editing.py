"""transfer, retarget, mirror, split, combine and import_scene against the batch tool's commands of the
same names: the same records, byte for byte in the files both write."""

import pathlib
import warnings

import pytest

import kalvex
from conftest import EXCHANGE_DATA, cli_ok, packed_examples, shuffled_copy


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


RETARGET_DATA = pathlib.Path(__file__).resolve().parents[1] / "morph" / "data" / "retarget"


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
