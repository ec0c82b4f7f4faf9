"""The kalvex module's counts, checks and tables beyond the batch tool's files: the counts it
prints, the refusals of values it cannot use, the mesh's other tables, copies and pickles."""

import copy
import pickle
import re

import numpy
import pytest

import kalvex
from conftest import cli_ok


def test_transfer_counts_are_the_batch_tools(examples, head, smile_omt, tmp_path):
    lod = kalvex.read_obj(examples / "head_lod.obj")
    records = kalvex.read_mt(smile_omt)
    for fill, flag in ((True, []), (False, ["--no-fill"])):
        out = cli_ok("transfer", examples / "head.obj", smile_omt, "--to",
                     examples / "head_lod.obj", "--max-distance", "0.002", *flag,
                     "-o", tmp_path / "cli.omt").stdout
        reach = re.search(r"out of reach: (\d+)/(\d+) vertices(?:, (\d+) filled)?", out)
        result = kalvex.transfer(head, records, lod, max_distance=0.002, fill=fill, counts=True)
        assert (result.out_of_reach, result.target_vertices) == \
            (int(reach[1]), int(reach[2])), out
        assert result.out_of_reach > 0
        assert result.filled == int(reach[3] or 0)
        # The records are those of the call without counts.
        plain = kalvex.transfer(head, records, lod, max_distance=0.002, fill=fill)
        assert [r.deltas.tolist() for r in result.records] == [r.deltas.tolist() for r in plain]
        assert "out of reach" in repr(result)


def test_mirror_counts_are_the_batch_tools(head, smile_omt, tmp_path):
    jittered = head.copy()
    size = numpy.ptp(head.positions, axis=0).mean()
    rng = numpy.random.default_rng(3)
    jittered.positions += rng.uniform(-0.0002, 0.0002, jittered.positions.shape).astype(
        numpy.float32) * size
    kalvex.write_obj(jittered, tmp_path / "jittered.obj")
    for reach in ("0.01", "0"):
        out = cli_ok("mirror", tmp_path / "jittered.obj", smile_omt, "--max-distance", reach,
                     "-o", tmp_path / "m.omt").stdout
        shown = re.search(r"Mirror partners: (\d+), by surface: (\d+), none: (\d+)", out)
        result = kalvex.mirror(jittered, kalvex.read_mt(smile_omt), max_distance=float(reach),
                               counts=True)
        assert (result.partners, result.by_surface, result.without_partner) == \
            tuple(map(int, shown.groups())), out
    assert result.by_surface == 0 < result.without_partner  # no surface within a reach of 0
    assert result.partners + result.by_surface + result.without_partner == result.vertices == \
        len(head)
    assert result.partners < result.vertices  # the jitter leaves some without an exact partner
    assert isinstance(kalvex.mirror(jittered, kalvex.read_mt(smile_omt)), list)


@pytest.mark.parametrize("call", [
    lambda h, r: kalvex.create(h, h, distance=-1),
    lambda h, r: kalvex.apply(h, r, distance=-1),
    lambda h, r: kalvex.combine(h, r, distance=-1),
    lambda h, r: kalvex.transfer(h, r, h, distance=-1),
    lambda h, r: kalvex.mirror(h, r, distance=-1),
    lambda h, r: kalvex.export_gltf(h, r, "x.glb", distance=-1),
    lambda h, r: kalvex.transfer(h, r, h, distance=float("inf")),
])
def test_a_negative_or_infinite_distance_is_refused(head, smile_omt, call):
    with pytest.raises(ValueError, match=r"^distance must be a finite number of at least 0, "
                                         r"not (-1|inf)$"):
        call(head, kalvex.read_mt(smile_omt))


@pytest.mark.parametrize("weights, text", [
    (float("nan"), "^weights is not a finite number$"),
    ([1.0, float("inf")], r"^weights\[1\] is not a finite number$"),
])
def test_weights_that_are_not_finite_are_refused(head, smile_omt, weights, text, tmp_path):
    records = kalvex.read_mt(smile_omt) * 2
    for call in (lambda: kalvex.apply(head, records, weights),
                 lambda: kalvex.combine(head, records, weights),
                 lambda: kalvex.export_gltf(head, records, tmp_path / "x.glb", weights)):
        with pytest.raises(ValueError, match=text):
            call()
    assert not (tmp_path / "x.glb").exists()


def test_write_obj_refuses_positions_that_are_not_finite(head, tmp_path):
    kalvex.write_obj(head, tmp_path / "out.obj")
    before = (tmp_path / "out.obj").read_bytes()
    broken = head.copy()
    broken.positions[5, 1] = numpy.nan
    with pytest.raises(kalvex.Error, match=r"out.obj: vertex 5 is at \(.*, nan, .*\), not a "
                                           r"finite position; nothing written$"):
        kalvex.write_obj(broken, tmp_path / "out.obj")
    assert (tmp_path / "out.obj").read_bytes() == before


def obj_lines(path, tag):
    return [line.split()[1:] for line in path.read_text().splitlines()
            if line.startswith(tag + " ")]


def test_normals_texture_coordinates_and_materials_are_the_files(examples, head):
    normals = numpy.array(obj_lines(examples / "head.obj", "vn"), numpy.float32)
    tex = numpy.array([row[:2] for row in obj_lines(examples / "head.obj", "vt")],
                      numpy.float32)
    numpy.testing.assert_array_equal(head.normals, normals)
    numpy.testing.assert_array_equal(head.tex_coords, tex)
    faces = obj_lines(examples / "head.obj", "f")
    corners = [c.split("/") for face in faces for c in face]
    expected_tex = [int(c[1]) - 1 if len(c) > 1 and c[1] else -1 for c in corners]
    expected_normals = [int(c[2]) - 1 if len(c) > 2 and c[2] else -1 for c in corners]
    assert head.tex_coord_indices.tolist() == expected_tex
    assert head.normal_indices.tolist() == expected_normals
    assert len(head.face_materials) == len(faces) == len(head.face_offsets) - 1
    names = [m.name for m in head.materials]
    assert "skin" in names and head.materials[names.index("skin")].diffuse[3] == 1.0
    for table in (head.normals, head.tex_coords, head.normal_indices, head.face_materials):
        assert not table.flags.writeable
    assert len(head) == len(head.positions)


def test_a_mesh_made_in_python_has_empty_tables():
    square = kalvex.Mesh(numpy.zeros((4, 3), numpy.float32), [[0, 1, 2, 3]])
    assert square.normals.shape == (0, 3) and square.tex_coords.shape == (0, 2)
    assert square.normal_indices.tolist() == [-1] * 4
    assert [m.name for m in square.materials] == ["(NoName)"]


@pytest.mark.parametrize("duplicate", [copy.copy, copy.deepcopy,
                                       lambda o: pickle.loads(pickle.dumps(o))])
def test_copies_and_pickles_write_the_same_files(head, smile_omt, tmp_path, duplicate):
    mesh = duplicate(head)
    record = duplicate(kalvex.read_mt(smile_omt)[0])
    kalvex.write_obj(mesh, tmp_path / "copy.obj")
    kalvex.write_obj(head, tmp_path / "head.obj")
    assert (tmp_path / "copy.obj").read_bytes() == (tmp_path / "head.obj").read_bytes()
    kalvex.write_omt(record, tmp_path / "copy.omt")
    assert (tmp_path / "copy.omt").read_bytes() == smile_omt.read_bytes()
    # Independent: changing the copy leaves the original as it was.
    mesh.positions[0] += 1
    record.deltas[0] += 1
    assert not numpy.array_equal(mesh.positions[0], head.positions[0])
    assert kalvex.read_mt(smile_omt)[0].deltas[0].tolist() != record.deltas[0].tolist()
    assert type(mesh) is kalvex.Mesh and type(record) is kalvex.MorphTarget


def test_a_broken_pickle_is_refused():
    with pytest.raises((ValueError, TypeError)):
        kalvex.Mesh.__new__(kalvex.Mesh).__setstate__((1, b"x"))
