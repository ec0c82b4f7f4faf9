"""The kalvex_blender add-on in Blender run headless (addon_checks.py), against the files and
records of the batch tool."""

import os
import pathlib
import shutil
import subprocess

import numpy
import pytest

import kalvex
from conftest import cli_ok, packed_examples

BLENDER = os.environ.get("KALVEX_BLENDER") or shutil.which("blender")
CHECKS = pathlib.Path(__file__).with_name("blender") / "addon_checks.py"
MODULE_DIR = pathlib.Path(kalvex.__file__).parents[1]


def blender(examples, *args):
    assert BLENDER, "blender is not installed (scripts/setup.sh installs it)"
    result = subprocess.run(
        [BLENDER, "-b", "--factory-startup", "--python-exit-code", "1", "--python", CHECKS,
         "--", MODULE_DIR, examples / "head.obj", *map(str, args)],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
    return result.stdout


@pytest.fixture
def records(examples, tmp_path):
    return packed_examples(examples, tmp_path)


def test_lmt_import_then_export_gives_the_same_file(examples, records, tmp_path):
    blender(examples, "roundtrip", records, tmp_path / "back.lmt")
    assert (tmp_path / "back.lmt").read_bytes() == records.read_bytes()


def test_operators_that_cannot_act_say_why(examples, records, tmp_path):
    (tmp_path / "cube.obj").write_text(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n")
    other = kalvex.MorphTarget("elsewhere", 4, [0], numpy.zeros((1, 3), numpy.float32),
                               numpy.ones((1, 3), numpy.float32))
    kalvex.write_lmt([other], tmp_path / "other.lmt")
    blender(examples, "refusals", records, tmp_path / "other.lmt", tmp_path / "cube.obj")


def expected_keys(mesh, record_file):
    return {kalvex_name(r): kalvex.apply(mesh, [r]) for r in kalvex.read_mt(record_file)}


def kalvex_name(record):
    return record.name


def assert_keys(npz, expected):
    got = numpy.load(npz)
    assert sorted(got.files) == sorted(expected)
    for name, positions in expected.items():
        # The add-on makes its record from the key's positions, which hold the list's
        # displacements up to float rounding.
        numpy.testing.assert_allclose(got[name], positions, atol=1e-5, err_msg=name)


def test_mirror_adds_the_key_of_the_batch_tool(examples, head, records, tmp_path):
    cli_ok("mirror", examples / "head.obj", records, "-o", tmp_path / "cli.lmt")
    name = kalvex.read_mt(records)[0].name
    out = blender(examples, "mirror", records, name, "x", tmp_path / "keys.npz")
    counts = kalvex.mirror(head, kalvex.read_mt(records)[:1], counts=True)
    assert (f"(mirror partners {counts.partners}, by surface {counts.by_surface}, none "
            f"{counts.without_partner} of {len(head)} vertices)") in out, out[-2000:]
    mirrored = kalvex.read_mt(tmp_path / "cli.lmt")[:1]
    assert_keys(tmp_path / "keys.npz", {r.name: kalvex.apply(head, [r]) for r in mirrored})


def test_split_adds_the_keys_of_the_batch_tool(examples, head, records, tmp_path):
    first = kalvex.read_mt(records)[:1]
    kalvex.write_lmt(first, tmp_path / "first.lmt")
    cli_ok("split", examples / "head.obj", tmp_path / "first.lmt", "--falloff", "0.2", "-o",
           tmp_path / "cli.lmt")
    blender(examples, "split", records, first[0].name, "0.2", tmp_path / "keys.npz")
    assert_keys(tmp_path / "keys.npz", expected_keys(head, tmp_path / "cli.lmt"))


def test_split_of_a_one_sided_key_warns_of_the_empty_half(examples, head, records, tmp_path):
    blink = kalvex.read_mt(records)[1]
    assert blink.name == "head_blink_L"
    out = blender(examples, "split", records, blink.name, "0", tmp_path / "keys.npz")
    # The empty half is told, not added.
    warned = [line for line in out.splitlines() if "moves nothing on the side of" in line]
    assert len(warned) == 1 and "head_blink_L_R" in warned[0], out[-2000:]
    assert "added head_blink_L_L\n" in out
    assert sorted(numpy.load(tmp_path / "keys.npz").files) == ["head_blink_L_L"]


@pytest.mark.parametrize("placing", ["as-read", "moved"])
def test_transfer_adds_the_keys_of_the_batch_tool(examples, records, tmp_path, placing):
    target = examples / "head_lod.obj"
    # The add-on keeps every move of a key (its tolerance is 0).
    cli = cli_ok("transfer", examples / "head.obj", records, "--to", target, "--distance", "0",
                 "-o", tmp_path / "cli.lmt").stdout
    out = blender(examples, "transfer", records, target, tmp_path / "keys.npz", placing)
    reach = next(line for line in cli.splitlines() if line.startswith("out of reach: "))
    reach = reach.replace("out of reach: ", "out of reach ")
    assert "Transferred 3 shape keys to target: head_smile, head_blink_L, head_jaw_open; " + \
        reach in out, (reach, out[-2000:])
    # Placed exactly, the objects' world coordinates are the files' to the bit: a general
    # transform would round them, and the LOD's vertices on the closed mouth's slit, equally near
    # both lips, would then take either lip's move.
    assert_keys(tmp_path / "keys.npz", expected_keys(kalvex.read_obj(target), tmp_path / "cli.lmt"))


def test_transfer_agrees_with_blenders_own_tools():
    """Masked keys, a key relative to another, flags, replacing, drivers and the evaluated
    source, against Blender's shape-key evaluation and Surface Deform (fidelity_checks.py)."""
    assert BLENDER, "blender is not installed (scripts/setup.sh installs it)"
    result = subprocess.run(
        [BLENDER, "-b", "--factory-startup", "--python-exit-code", "1", "--python",
         CHECKS.with_name("fidelity_checks.py"), "--", MODULE_DIR],
        capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
    assert "fidelity checks passed" in result.stdout
    assert "Transferred 2 shape keys to copy: replaced bulge, inner; out of reach 0/" in \
        result.stdout


@pytest.mark.parametrize("space", ["local", "gradient"])
def test_retarget_adds_the_keys_of_the_batch_tool(examples, head, records, tmp_path, space):
    # Another character of the head's topology: the head turned, stretched and moved.
    c, s = numpy.cos(0.4), numpy.sin(0.4)
    turn = numpy.array([[c, -s, 0], [s, c, 0], [0, 0, 1]], numpy.float32)
    stretched = head.positions @ turn.T * numpy.array([1.1, 1.0, 1.25], numpy.float32) + 0.3
    target = tmp_path / "hero.obj"
    kalvex.write_obj(kalvex.Mesh(stretched.astype(numpy.float32), face_indices=head.face_indices,
                                 face_offsets=head.face_offsets), target)
    # The add-on keeps every move of a key (its tolerance is 0).
    cli_ok("retarget", examples / "head.obj", records, "--to", target, "--space", space,
           "--distance", "0", "-o", tmp_path / "cli.lmt")
    out = blender(examples, "retarget", records, target, tmp_path / "keys.npz", space)
    assert "Retargeted 3 shape keys to target: head_smile, head_blink_L, head_jaw_open" in out
    assert "lod skipped (another vertex count)" in out
    assert_keys(tmp_path / "keys.npz", expected_keys(kalvex.read_obj(target), tmp_path / "cli.lmt"))


def test_retarget_with_landmarks_reaches_another_topology(examples, head, records, tmp_path):
    # The LOD has its own vertices: six landmarks at the head's extremes, each with the LOD's
    # nearest vertex.
    lod = kalvex.read_obj(examples / "head_lod.obj")
    ends = [int(i) for axis in range(3) for i in (head.positions[:, axis].argmin(),
                                                  head.positions[:, axis].argmax())]
    pairs = tmp_path / "pairs.txt"
    pairs.write_text("".join(
        f"{i} {int(((lod.positions - head.positions[i]) ** 2).sum(axis=1).argmin())}\n"
        for i in ends))
    cli_ok("retarget", examples / "head.obj", records, "--to", examples / "head_lod.obj",
           "--landmarks", pairs, "--distance", "0", "-o", tmp_path / "cli.lmt")
    out = blender(examples, "retarget_landmarks", records, examples / "head_lod.obj", pairs,
                  tmp_path / "keys.npz")
    assert "Retargeted 3 shape keys to target: head_smile, head_blink_L, head_jaw_open" in out
    assert_keys(tmp_path / "keys.npz", expected_keys(lod, tmp_path / "cli.lmt"))


def blender_keys(scene, out):
    assert BLENDER, "blender is not installed (scripts/setup.sh installs it)"
    script = pathlib.Path(__file__).with_name("blender") / "gltf_keys.py"
    result = subprocess.run(
        [BLENDER, "-b", "--factory-startup", "--python-exit-code", "1", "--python", script,
         "--", scene, out], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
    return numpy.load(out)


def test_blender_reads_sparse_targets_as_the_dense_ones(examples, records, tmp_path):
    # A blink moves a few vertices: its target is written sparse unless --dense.
    for layout in ("sparse", "dense"):
        cli_ok("export-gltf", examples / "head.obj", records, "-o", tmp_path / f"{layout}.glb",
               *(["--dense"] if layout == "dense" else []))
    assert (tmp_path / "sparse.glb").stat().st_size < (tmp_path / "dense.glb").stat().st_size
    sparse = blender_keys(tmp_path / "sparse.glb", tmp_path / "sparse.npz")
    dense = blender_keys(tmp_path / "dense.glb", tmp_path / "dense.npz")
    names = ["Basis"] + [r.name for r in kalvex.read_mt(records)]
    assert sorted(sparse.files) == sorted(dense.files) == sorted(names)
    for name in names:
        numpy.testing.assert_array_equal(sparse[name], dense[name], err_msg=name)
        if name != "Basis":
            assert numpy.abs(sparse[name] - sparse["Basis"]).max() > 0.001, name
