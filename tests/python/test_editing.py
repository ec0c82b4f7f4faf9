"""transfer, mirror, split, combine and import_scene against the batch tool's commands of the
same names: the same records, byte for byte in the files both write. Each test runs once this
build's kalvex-cli has its command (the module binds the same core functions)."""

import pathlib
import warnings

import pytest

import kalvex
from conftest import cli_has, cli_ok, shuffled_copy


def needs(command):
    return pytest.mark.skipif(not cli_has(command),
                              reason=f"kalvex-cli {command} is not in this build")


def read(path):
    return pathlib.Path(path).read_bytes()


@pytest.fixture
def records(examples, tmp_path):
    """smile and a second record made from the example head."""
    files = []
    for name in ("head_smile", "head_blink_L", "head_jaw_open"):
        if (examples / f"{name}.obj").exists():
            cli_ok("create", examples / "head.obj", examples / f"{name}.obj", "-o",
                   tmp_path / f"{name}.omt")
            files.append(tmp_path / f"{name}.omt")
    cli_ok("pack", *files, "-o", tmp_path / "records.lmt")
    return tmp_path / "records.lmt"


@needs("transfer")
@pytest.mark.parametrize("options, keywords", [
    ([], {}), (["--no-fill", "--max-angle", "60"], {"fill": False, "max_angle": 60}),
    (["--max-distance", "0.05"], {"max_distance": 0.05})])
def test_transfer_gives_the_records_of_the_batch_tool(examples, head, records, tmp_path,
                                                      options, keywords):
    targets = [tmp_path / "head_shuffled.obj"]
    kalvex.write_obj(shuffled_copy(head), targets[0])
    if (examples / "head_lod.obj").exists():
        targets.append(examples / "head_lod.obj")
    for target in targets:
        cli_ok("transfer", examples / "head.obj", records, "--to", target, "-o",
               tmp_path / "cli.lmt", *options)
        moved = kalvex.transfer(head, kalvex.read_mt(records), kalvex.read_obj(target),
                                **keywords)
        kalvex.write_lmt(moved, tmp_path / "py.lmt")
        assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt"), target.name


@needs("mirror")
@pytest.mark.parametrize("distance", [0.0001, 0.01])
def test_mirror_gives_the_records_of_the_batch_tool(examples, head, records, tmp_path, distance):
    cli_ok("mirror", examples / "head.obj", records, "--distance", distance, "-o",
           tmp_path / "cli.lmt")
    mirrored = kalvex.mirror(head, kalvex.read_mt(records), distance=distance)
    kalvex.write_lmt(mirrored, tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")


@needs("split")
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


@needs("combine")
def test_combine_gives_the_record_of_the_batch_tool(examples, head, records, tmp_path):
    count = len(kalvex.read_mt(records))
    weights = [0.5] * count
    cli_ok("combine", examples / "head.obj", records, *sum((["--weight", "0.5"] for _ in weights),
                                                          []), "--name", "half", "-o",
           tmp_path / "cli.lmt")
    mix = kalvex.combine(head, kalvex.read_mt(records), weights, name="half")
    kalvex.write_lmt([mix], tmp_path / "py.lmt")
    assert read(tmp_path / "py.lmt") == read(tmp_path / "cli.lmt")


@needs("import")
def test_import_scene_reads_what_the_batch_tool_imports(examples, head, records, tmp_path):
    cli_ok("export-gltf", examples / "head.obj", records, "--weight", "0.25", "-o",
           tmp_path / "head.glb")
    cli_ok("import", tmp_path / "head.glb", "-o", tmp_path / "base.obj", "--targets",
           tmp_path / "cli.lmt")
    mesh, imported, weights = kalvex.import_scene(tmp_path / "head.glb")
    base = kalvex.read_obj(tmp_path / "base.obj")
    assert (mesh.positions == base.positions).all()
    assert (mesh.face_indices == base.face_indices).all()
    assert (mesh.face_offsets == base.face_offsets).all()
    expected = kalvex.read_mt(tmp_path / "cli.lmt")
    assert [r.name for r in imported] == [r.name for r in expected]
    for got, want in zip(imported, expected):
        assert (got.indices == want.indices).all() and (got.deltas == want.deltas).all()
    assert list(weights) == [0.25] * len(expected)
