#!/usr/bin/env python3
"""Writes the large meshes of the whole-process measurements (bench/whole_process.sh) into DIR:
grid.obj (a wavy 1001 x 1001 quad grid with vt/vn, about 1M vertices), grid_bump.obj (the same
with 30% of the vertices raised, to make bump.omt from), and shuffled.obj (grid.obj with its
vertices and faces in a fixed random order)."""
import os
import sys

import numpy as np

CELLS = 1000


def grid(cells=CELLS):
    side = cells + 1
    j, i = np.meshgrid(np.arange(side), np.arange(side), indexing="ij")
    u = (i / cells).ravel().astype(np.float32)
    v = (j / cells).ravel().astype(np.float32)
    pos = np.stack([u * 10, v * 10, 0.5 * np.sin(u * 12) * np.cos(v * 9)], axis=1)
    tex = np.stack([u, v], axis=1)
    nrm = np.tile(np.array([0, 0, 1], np.float32), (side * side, 1))
    a = (np.arange(cells)[:, None] * side + np.arange(cells)[None, :]).ravel()
    faces = np.stack([a, a + 1, a + side + 1, a + side], axis=1)
    return pos, tex, nrm, faces


def rows(prefix, table):
    fmt = prefix + " " + " ".join(["%.6f"] * table.shape[1])
    return "\n".join(fmt % tuple(r) for r in table.tolist()) + "\n"


def write(path, pos, tex, nrm, faces):
    with open(path, "w", newline="\n") as out:
        out.write("# generated grid\ng grid\nusemtl grey\n")
        out.write(rows("v", pos))
        out.write(rows("vt", tex))
        out.write(rows("vn", nrm))
        one = faces + 1
        out.write("".join("f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n" % tuple(np.repeat(f, 3))
                          for f in one.tolist()))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) > 3 and sys.argv[2] == "--grid":
        cells = int(sys.argv[3])
        write(os.path.join(out, "grid_%d.obj" % cells), *grid(cells))
        return
    pos, tex, nrm, faces = grid()
    write(os.path.join(out, "grid.obj"), pos, tex, nrm, faces)
    bumped = pos.copy()
    raised = pos[:, 0] < 3.0  # the first 30% of the columns
    bumped[raised, 2] += 0.25 + 0.05 * np.sin(pos[raised, 1])
    write(os.path.join(out, "grid_bump.obj"), bumped, tex, nrm, faces)
    rng = np.random.default_rng(13)
    order = rng.permutation(len(pos))  # new vertex k is old vertex order[k]
    new_index = np.empty_like(order)
    new_index[order] = np.arange(len(order))
    shuffled_faces = new_index[faces][rng.permutation(len(faces))]
    write(os.path.join(out, "shuffled.obj"), pos[order], tex[order], nrm[order], shuffled_faces)


if __name__ == "__main__":
    main()
