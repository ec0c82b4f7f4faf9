"""The kalvex package for pip: CMake builds the extension (only the core and the module, no
GUI, tests or benchmarks) and setuptools packs it with python/kalvex and python/kalvex_blender.

KALVEX_PIP_BUILD_DIR names a CMake build folder to keep between installs (the tests reuse one);
KALVEX_JOBS the parallel compile jobs."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(Kalvex VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = pathlib.Path(os.environ.get("KALVEX_PIP_BUILD_DIR") or
                                 pathlib.Path(self.build_temp).resolve() / "cmake")
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir),
                     "-DCMAKE_BUILD_TYPE=Release", "-DKALVEX_GUI=OFF", "-DKALVEX_TESTS=OFF",
                     "-DKALVEX_BENCH=OFF", "-DKALVEX_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}",
                     "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON",
                     "-DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON"]
        if shutil.which("ninja") and not (build_dir / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("KALVEX_JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "kalvex_python",
                        "-j", jobs], check=True)
        built = next((build_dir / "python" / "kalvex").glob("_kalvex*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    packages=["kalvex", "kalvex_blender"],
    package_dir={"": "python"},
    package_data={"kalvex": ["py.typed", "__init__.pyi"]},
    ext_modules=[Extension("kalvex._kalvex", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Out of CMake's build/ folder, which setuptools would otherwise share.
    options={"build": {"build_base": "build-pip"}},
    zip_safe=False,
)
