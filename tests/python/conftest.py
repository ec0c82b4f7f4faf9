"""Shared fixtures of the Python tests: the batch tool to compare with, the bundled examples,
and small meshes made on the fly. ctest passes KALVEX_CLI and KALVEX_EXAMPLES and puts the
module's folder (build/python) on PYTHONPATH."""

import os
import pathlib
import subprocess

import numpy
import pytest

import kalvex

CLI = os.environ.get("KALVEX_CLI", "kalvex-cli")
EXAMPLES = pathlib.Path(os.environ.get(
    "KALVEX_EXAMPLES", pathlib.Path(__file__).resolve().parents[2] / "examples"))
# The import's fixtures (an FBX that Blender wrote).
EXCHANGE_DATA = pathlib.Path(__file__).resolve().parents[1] / "exchange" / "data"


def run_cli(*args, cwd=None):
    return subprocess.run([CLI, *map(str, args)], cwd=cwd, capture_output=True, text=True)


def cli_ok(*args, cwd=None):
    result = run_cli(*args, cwd=cwd)
    assert result.returncode == 0, result.stderr
    return result


def packed_examples(examples, folder):
    """The example head's expressions as kalvex-cli create and pack make them: one .lmt."""
    files = []
    for name in ("head_smile", "head_blink_L", "head_jaw_open"):
        cli_ok("create", examples / "head.obj", examples / f"{name}.obj", "-o",
               folder / f"{name}.omt")
        files.append(folder / f"{name}.omt")
    cli_ok("pack", *files, "-o", folder / "records.lmt")
    return folder / "records.lmt"


def cli_message(result):
    """The one message of a failed kalvex-cli run, without the tool's prefix."""
    assert result.returncode == 1, result.stdout
    lines = [line for line in result.stderr.splitlines()
             if not line.startswith("kalvex-cli: warning:")]
    assert len(lines) == 1 and lines[0].startswith("kalvex-cli: "), result.stderr
    return lines[0][len("kalvex-cli: "):]


def shuffled_copy(mesh, seed=7):
    """The mesh with its vertices numbered in another order (the same shape)."""
    order = numpy.random.default_rng(seed).permutation(len(mesh.positions))
    new_index = numpy.empty_like(order)
    new_index[order] = numpy.arange(len(order))
    return kalvex.Mesh(mesh.positions[order].copy(),
                       face_indices=new_index[mesh.face_indices], face_offsets=mesh.face_offsets,
                       name="head_shuffled.obj")


@pytest.fixture(scope="session")
def examples():
    return EXAMPLES


@pytest.fixture(scope="session")
def head(examples):
    return kalvex.read_obj(examples / "head.obj")


@pytest.fixture(scope="session")
def smile_omt(examples, tmp_path_factory):
    path = tmp_path_factory.mktemp("records") / "smile.omt"
    cli_ok("create", examples / "head.obj", examples / "head_smile.obj", "-o", path)
    return path
