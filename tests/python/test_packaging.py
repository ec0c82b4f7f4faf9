"""The kalvex package as Python tools see it: its stub against the built extension (mypy's
stubtest), signatures that inspect reads, and an offline pip install into a virtual
environment."""

import inspect
import os
import pathlib
import subprocess
import sys
import warnings

import pytest

import kalvex

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = pathlib.Path(os.environ.get("KALVEX_SOURCE", HERE.parents[1]))
PYTHON = "/usr/bin/python3"  # Debian's, whose setuptools, pip and mypy are the ones tested


def require(*modules):
    """Skips without Debian's module on a developer's machine; under CI (CI set) fails."""
    for module in modules:
        if subprocess.run([PYTHON, "-c", f"import {module}"], capture_output=True).returncode:
            message = f"{PYTHON} has no {module} (scripts/setup.sh installs it)"
            if os.environ.get("CI"):
                pytest.fail(message)
            pytest.skip(message)


def test_stub_matches_the_module(tmp_path):
    require("mypy")
    env = dict(os.environ, MYPY_CACHE_DIR=str(tmp_path / "mypy-cache"))
    result = subprocess.run(
        [PYTHON, "-m", "mypy.stubtest", "kalvex", "--allowlist",
         str(HERE / "stubtest_allowlist.txt")], capture_output=True, text=True, env=env)
    assert result.returncode == 0, result.stdout + result.stderr


PUBLIC = [name for name in kalvex.__all__ if callable(getattr(kalvex, name))
          and not isinstance(getattr(kalvex, name), type)]


@pytest.mark.parametrize("name", PUBLIC)
def test_every_function_has_a_signature(name):
    signature = inspect.signature(getattr(kalvex, name))
    assert list(signature.parameters)[0] in ("path", "mesh", "record", "records", "source",
                                             "base")


def test_signatures_show_the_defaults_as_written():
    assert str(inspect.signature(kalvex.create)) == "(source, target, distance=0.0001)"
    assert str(inspect.signature(kalvex.mirror)) == \
        "(source, records, axis='x', distance=0.0001, max_distance=0.01, *, counts=False)"
    assert str(inspect.signature(kalvex.Mesh)) == \
        "(positions, faces=None, *, face_indices=None, face_offsets=None, name='')"
    assert str(inspect.signature(kalvex.MorphTarget)) == \
        "(name='', basept=0, indices=None, vertices=None, deltas=None, source='', target='')"
    assert kalvex.__version__.count(".") >= 1
    assert kalvex.Mesh.__module__ == "kalvex" and repr(kalvex.Error) == "<class 'kalvex.Error'>"


def test_a_wrong_argument_names_its_parameter(head):
    with pytest.raises(TypeError, match="^to must be a kalvex.Mesh, not NoneType$"):
        kalvex.transfer(head, [], None)
    with pytest.raises(TypeError, match="^distance must be a number, not str$"):
        kalvex.create(head, head, distance="0.1")
    with pytest.raises(TypeError) as unknown:
        kalvex.create(head, head, tolerance=0.1)
    # pybind11's own message lists the parameters with their Python types and defaults.
    assert "distance: float = 0.0001" in str(unknown.value)
    assert "handle" not in str(unknown.value)


def test_warnings_point_at_the_callers_line(tmp_path):
    (tmp_path / "bad.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        kalvex.read_obj(tmp_path / "bad.obj"); line = sys._getframe().f_lineno  # noqa: E702
    assert caught and all(w.filename == __file__ and w.lineno == line for w in caught), \
        [(w.filename, w.lineno) for w in caught]


def test_pip_installs_the_package_and_the_add_on_offline(tmp_path):
    require("mypy", "ensurepip", "pip", "setuptools", "wheel")
    venv = tmp_path / "venv"
    subprocess.run([PYTHON, "-m", "venv", "--system-site-packages", venv], check=True)
    python = venv / "bin" / "python3"
    result = subprocess.run(
        [python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", SOURCE],
        capture_output=True, text=True, cwd=tmp_path)
    assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
    check = ("import importlib.util, kalvex, pathlib, sys; "
             "folder = pathlib.Path(kalvex.__file__).parent; "
             "assert folder.is_relative_to(sys.prefix), folder; "
             "assert (folder / 'py.typed').exists() and (folder / '__init__.pyi').exists(); "
             "addon = importlib.util.find_spec('kalvex_blender').origin; "
             "assert (pathlib.Path(addon).parent / 'operators.py').exists(); "
             "print(kalvex.__version__)")
    # Out of the build tree's reach: the installed package alone.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    shown = subprocess.run([python, "-c", check], capture_output=True, text=True, env=env,
                           cwd=tmp_path)
    assert shown.returncode == 0, shown.stderr
    assert shown.stdout.strip() == kalvex.__version__
    # py.typed: mypy takes the installed package's types for a script.
    (tmp_path / "script.py").write_text(
        "import kalvex\n"
        "head = kalvex.read_obj('head.obj')\n"
        "plain: list[kalvex.MorphTarget] = kalvex.transfer(head, [], head)\n"
        "result = kalvex.transfer(head, [], head, counts=True)\n"
        "reach: int = result.out_of_reach + kalvex.mirror(head, [], counts=True).by_surface\n"
        "wrong: str = kalvex.create(head, head)\n")
    typed = subprocess.run(
        [PYTHON, "-m", "mypy", "--no-error-summary", "--python-executable", python,
         "script.py"], capture_output=True, text=True, cwd=tmp_path,
        env=dict(env, MYPY_CACHE_DIR=str(tmp_path / "mypy-cache")))
    # Only the last line is wrong: a MorphTarget is no str.
    assert typed.stdout.splitlines() == [
        'script.py:6: error: Incompatible types in assignment (expression has type '
        '"MorphTarget", variable has type "str")  [assignment]'], typed.stdout


@pytest.mark.skipif(not os.environ.get("KALVEX_BUILD_DIR"), reason="needs the build folder")
def test_cmake_install_puts_the_package_and_the_add_on_together(tmp_path):
    build = os.environ["KALVEX_BUILD_DIR"]
    installed = subprocess.run(["cmake", "--install", build], capture_output=True, text=True,
                               env=dict(os.environ, DESTDIR=str(tmp_path)))
    assert installed.returncode == 0, installed.stderr
    folders = {p.parent.parent for p in tmp_path.rglob("kalvex/_kalvex*.so")}
    assert len(folders) == 1, folders
    folder = folders.pop()
    assert (folder / "kalvex" / "py.typed").exists()
    assert (folder / "kalvex_blender" / "operators.py").exists()
    env = dict(os.environ, PYTHONPATH=str(folder))
    shown = subprocess.run([PYTHON, "-c", "import kalvex; print(kalvex.__file__)"],
                           capture_output=True, text=True, env=env, cwd=tmp_path)
    assert shown.returncode == 0 and shown.stdout.startswith(str(folder)), shown.stderr
