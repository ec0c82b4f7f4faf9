#!/usr/bin/env python3
"""Writes the bundled example meshes into examples/.

A stylised head (skin grid with eye sockets, nose, lips with a slit, separate eyeballs), three
expressions of it (same vertices, only positions moved), the same head with its vertices in
another order, and a coarser head sampled from the same surface. Standard library only and
fully deterministic: running it twice writes identical files.

    python3 scripts/make_examples.py [OUTPUT_DIR]
"""

import math
import os
import sys

# Feature layout in face coordinates (x to the character's left, y up, z forward).
MOUTH_Y = -0.5
MOUTH_HALF_WIDTH = 0.19
LIP_GAP = 0.002
EYE_X, EYE_Y = 0.27, 0.06
EYE_RADIUS = 0.115
# Displacements smaller than this are dropped, so every vertex either moves clearly or not at all.
MIN_OFFSET = 0.002
# The head is modelled 2 units tall and written 40 tall, the size the view's start camera frames.
WRITTEN_SCALE = 20.0


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3.0 - 2.0 * t)


def gauss(d2):
    return math.exp(-d2)


# ---------------------------------------------------------------- skin surface


def half_widths(y):
    """Half widths (x, front z, back z) of the head's cross-section at height y."""
    jaw = smoothstep(-0.05, -0.85, y)
    rx = 0.74 - 0.17 * jaw
    rz_front = 0.84 - 0.06 * jaw
    return rx, rz_front, 0.92


def face_offset(x, y):
    """Forward displacement of the face features at (x, y), mirror symmetric in x."""
    ax = abs(x)
    dz = 0.0
    # Nose: a ridge from the bridge to the tip, wider towards the tip, and the wings.
    t = smoothstep(0.12, -0.27, y)
    tip_drop = smoothstep(-0.27, -0.37, y)
    height = (0.03 + 0.16 * t * t) * (1.0 - tip_drop) * smoothstep(0.24, 0.1, y)
    width = 0.045 + 0.05 * t
    dz += height * gauss((x / width) ** 2)
    dz += 0.05 * gauss(((ax - 0.075) / 0.045) ** 2 + ((y + 0.3) / 0.04) ** 2)
    # Eye sockets and brows.
    dz -= 0.07 * gauss(((ax - EYE_X) / 0.15) ** 2 + ((y - EYE_Y) / 0.11) ** 2)
    dz += 0.035 * gauss(((ax - 0.25) / 0.17) ** 2 + ((y - 0.2) / 0.04) ** 2)
    # Muzzle, lips and chin.
    dz += 0.07 * gauss((x / 0.28) ** 2 + ((y - MOUTH_Y) / 0.2) ** 2)
    across = max(0.0, 1.0 - (x / MOUTH_HALF_WIDTH) ** 2)
    dy = y - MOUTH_Y
    if dy >= 0.0:
        dz += 0.045 * math.sqrt(across) * gauss(((dy - 0.03) / 0.035) ** 2)
    else:
        dz += 0.05 * math.sqrt(across) * gauss(((dy + 0.04) / 0.04) ** 2)
    dz -= 0.012 * math.sqrt(across) * gauss((dy / 0.012) ** 2)
    dz += 0.05 * gauss((x / 0.15) ** 2 + ((y + 0.8) / 0.08) ** 2)
    dz += 0.02 * gauss(((ax - 0.35) / 0.15) ** 2 + ((y + 0.2) / 0.12) ** 2)
    # Almond-shaped opening in which the eyeball shows.
    d = ((ax - EYE_X) / 0.105) ** 2 + ((y - EYE_Y) / 0.062) ** 2
    if d < 1.0:
        dz -= 0.13 * (1.0 - d) ** 0.7
    return dz


def skin_point(theta, phi):
    """Point of the skin at longitude theta (0 = front, +x side positive) and colatitude phi."""
    y = math.cos(phi)
    rx, rzf, rzb = half_widths(y)
    s, c = math.sin(theta), math.cos(theta)
    x = rx * math.sin(phi) * s
    z = (rzf if c > 0 else rzb) * math.sin(phi) * c
    if c > 0:
        z += face_offset(x, y) * smoothstep(0.0, 0.5, c)
    return [x, y, z]


def theta_map(s, front_density):
    """Odd map of s in [-1, 1] to [-pi, pi], with columns denser at the front (s = 0)."""
    a = front_density
    return math.pi * (a * s + (1.0 - a) * s ** 3)


def phi_rows(m, centre, squeeze):
    """m + 1 colatitudes from 0 to pi, denser around `centre` (a fraction of pi); the row
    nearest the mouth is set to lie exactly on it."""
    rows = []
    for i in range(m + 1):
        t = i / m
        g = t - squeeze / (2 * math.pi) * (
            math.sin(2 * math.pi * (t - centre)) + math.sin(2 * math.pi * centre))
        rows.append(math.pi * g)
    mouth_phi = math.acos(MOUTH_Y)
    nearest = min(range(1, m), key=lambda i: abs(rows[i] - mouth_phi))
    rows[nearest] = mouth_phi
    return rows, nearest


# ---------------------------------------------------------------- mesh building


class Mesh:
    def __init__(self):
        self.v = []       # positions
        self.tags = []    # per vertex: "skin", "lower_lip" (slit copy), "eye", "mouth"
        self.vt = []
        self.faces = []   # (material, [(v, vt), ...]) counter-clockwise from outside


def build_skin(mesh, n, m, front_density, squeeze):
    """The skin as a latitude/longitude grid, poles at the top and bottom, the mouth slit on one
    row: its inner vertices exist twice, one copy for the upper lip and one for the lower."""
    thetas = [theta_map(2.0 * k / n - 1.0, front_density) for k in range(n + 1)]
    phis, mouth_row = phi_rows(m, 0.55, squeeze)
    # Columns k = 0 (back) and n/2 (front) lie on x = 0; column n - k mirrors column k.
    half = n // 2
    ring = {}
    top = len(mesh.v)
    mesh.v.append([0.0, 1.0, skin_point(0.0, 0.0)[2]])
    mesh.tags.append("skin")
    for i in range(1, m):
        pts = {}
        for k in range(0, half + 1):
            p = skin_point(thetas[k], phis[i])
            if k in (0, half):
                p[0] = 0.0
            pts[k] = p
        for k in range(half + 1, n):
            p = pts[n - k]
            pts[k] = [-p[0], p[1], p[2]]
        for k in range(n):
            ring[(i, k)] = len(mesh.v)
            mesh.v.append(pts[k])
            mesh.tags.append("upper_lip" if i == mouth_row else "skin")
    bottom = len(mesh.v)
    mesh.v.append([0.0, -1.0, skin_point(0.0, math.pi)[2]])
    mesh.tags.append("skin")
    lower = {}
    for k in range(n):
        p = mesh.v[ring[(mouth_row, k)]]
        if abs(p[0]) < MOUTH_HALF_WIDTH and p[2] > 0:
            # The lips close with a hair's gap, so matching by position tells them apart.
            lower[k] = len(mesh.v)
            mesh.v.append([p[0], p[1] - LIP_GAP / 2, p[2]])
            mesh.tags.append("lower_lip")
            p[1] += LIP_GAP / 2

    vt0 = len(mesh.vt)
    for i in range(m + 1):
        for k in range(n + 1):
            mesh.vt.append((k / n, 1.0 - i / m))

    def uv(i, k):
        return vt0 + i * (n + 1) + k

    def vid(i, k, below_slit):
        k %= n
        if i == 0:
            return top
        if i == m:
            return bottom
        if i == mouth_row and below_slit and k in lower:
            return lower[k]
        return ring[(i, k)]

    for i in range(m):
        for k in range(n):
            corners = [(i, k), (i + 1, k), (i + 1, k + 1), (i, k + 1)]
            if i == 0:
                corners = corners[:3]
            elif i == m - 1:
                corners = [corners[0], corners[1], corners[3]]
            face = [(vid(a, b, below_slit=(i == mouth_row)), uv(a, b)) for a, b in corners]
            mesh.faces.append([None, face])
    for f in mesh.faces:
        f[0] = skin_material(mesh, f[1])


def skin_material(mesh, face):
    """Lips where every corner of the face lies within the lips' outline."""
    for v, _ in face:
        x, y, z = mesh.v[v]
        across = 1.0 - (x / MOUTH_HALF_WIDTH) ** 2
        dy = y - MOUTH_Y
        if z <= 0 or across < -0.1 or not -0.1 * max(0.0, across) ** 0.5 - 1e-9 <= dy <= 0.08 * max(0.0, across) ** 0.5 + 1e-9:
            return "skin"
    return "lips"


def eye_centre():
    z_skin = skin_point(math.asin(EYE_X / 0.74), math.acos(EYE_Y))[2] + 0.13
    return (EYE_X, EYE_Y, z_skin - EYE_RADIUS + 0.005)


def add_ball(mesh, centre, radii, alphas, segments, material_of_band, tag, side=1.0):
    """An ellipsoid with its poles on the z axis (front pole first), rings at the polar angles
    `alphas`; side -1 gives its mirror image in x = 0."""
    cx, cy, cz = centre
    first = len(mesh.v)
    pts = [(0.0, 0.0, 1.0)]
    for a in alphas:
        for j in range(segments):
            b = 2 * math.pi * j / segments
            pts.append((math.sin(a) * math.cos(b), math.sin(a) * math.sin(b), math.cos(a)))
    pts.append((0.0, 0.0, -1.0))
    for px, py, pz in pts:
        x = side * (cx + radii[0] * px)
        mesh.v.append([0.0 if abs(x) < 1e-12 else x, cy + radii[1] * py, cz + radii[2] * pz])
        mesh.tags.append(tag)
    rings = len(alphas) + 1
    vt0 = len(mesh.vt)
    for r in range(rings + 1):
        for j in range(segments + 1):
            mesh.vt.append((j / segments, 1.0 - r / rings))
    back = first + len(pts) - 1

    def vid(r, j):
        if r == 0:
            return first
        if r == rings:
            return back
        return first + 1 + (r - 1) * segments + j % segments

    for r in range(rings):
        for j in range(segments):
            corners = [(r, j), (r, j + 1), (r + 1, j + 1), (r + 1, j)]
            if r == 0:
                corners = [corners[0], corners[2], corners[3]]
            elif r == rings - 1:
                corners = corners[:3]
            face = [(vid(a, b), vt0 + a * (segments + 1) + b) for a, b in corners]
            if side > 0:
                face.reverse()
            mesh.faces.append([material_of_band(r), face])


def build_eyes(mesh, segments, rings):
    """Two eyeballs (the +x one, then its mirror image); the pupil and iris are the caps
    around the front pole."""
    alphas = [0.2, 0.45] + [0.45 + (math.pi - 0.45) * (r + 1) / (rings - 1) for r in range(rings - 2)]
    for side in (1.0, -1.0):
        add_ball(mesh, eye_centre(), (EYE_RADIUS,) * 3, alphas, segments,
                 lambda r: "pupil" if r == 0 else "iris" if r == 1 else "eyes", "eye", side)


def build_mouth(mesh, segments, rings):
    """A dark cavity behind the lips, seen when the jaw opens; its x = 0 plane is a mirror
    plane since the segment count is a multiple of 4."""
    alphas = [math.pi * (r + 1) / (rings + 1) for r in range(rings)]
    add_ball(mesh, (0.0, MOUTH_Y - 0.04, 0.38), (0.24, 0.11, 0.33), alphas, segments,
             lambda r: "mouth", "mouth")


def build_head(n, m, front_density, squeeze, eye_segments, eye_rings):
    mesh = Mesh()
    build_skin(mesh, n, m, front_density, squeeze)
    build_eyes(mesh, eye_segments, eye_rings)
    build_mouth(mesh, eye_segments, eye_rings)
    return mesh


def vertex_normals(positions, faces):
    acc = [[0.0, 0.0, 0.0] for _ in positions]
    for _, face in faces:
        p = [positions[v] for v, _ in face]
        nx = ny = nz = 0.0
        for a in range(len(p)):  # Newell's method, area weighted
            b = (a + 1) % len(p)
            nx += (p[a][1] - p[b][1]) * (p[a][2] + p[b][2])
            ny += (p[a][2] - p[b][2]) * (p[a][0] + p[b][0])
            nz += (p[a][0] - p[b][0]) * (p[a][1] + p[b][1])
        for v, _ in face:
            acc[v][0] += nx
            acc[v][1] += ny
            acc[v][2] += nz
    out = []
    for x, y, z in acc:
        length = math.sqrt(x * x + y * y + z * z) or 1.0
        out.append((x / length, y / length, z / length))
    return out


# ---------------------------------------------------------------- expressions


def smile_offset(p, tag):
    x, y, z = p
    if tag == "eye" or z <= 0:
        return None
    r2 = ((abs(x) - MOUTH_HALF_WIDTH) / 0.16) ** 2 + ((y - MOUTH_Y) / 0.13) ** 2
    f = 1.0 - smoothstep(0.0, 1.0, math.sqrt(r2))
    g = 1.0 - smoothstep(0.0, 1.0, math.sqrt(((abs(x) - 0.32) / 0.18) ** 2 + ((y + 0.28) / 0.14) ** 2))
    side = 1.0 if x > 0 else -1.0 if x < 0 else 0.0
    return (side * 0.025 * f, 0.07 * f + 0.025 * g, -0.05 * f + 0.02 * g)


def blink_left_offset(p, tag):
    """The +x eye's upper lid slides down over the eyeball."""
    x, y, z = p
    if tag == "eye" or x <= 0 or z <= 0:
        return None
    ex, ey = x - EYE_X, y - EYE_Y
    d = (ex / 0.105) ** 2 + (ey / 0.062) ** 2
    w = 1.0 - smoothstep(1.0, 2.6, d)
    meet = -0.03
    if w <= 0 or ey <= meet:
        return None
    # Compress the region above the lid line down onto it and lay it over the eyeball.
    ty = meet + (ey - meet) * 0.2
    cx, cy, cz = eye_centre()
    lid = EYE_RADIUS + 0.015
    r2 = lid * lid - ex * ex - ty * ty
    tz = max(z, cz + math.sqrt(r2)) if r2 > 0 else z
    return (0.0, w * (ty - ey), w * (tz - z))


def jaw_open_offset(p, tag):
    """The jaw turns down about a hinge below the ears, carrying the lower lip."""
    x, y, z = p
    if tag == "eye":
        return None
    if tag == "mouth":
        w = smoothstep(0.0, 0.08, MOUTH_Y - y)
    else:
        mouth = 1.0 - smoothstep(0.6 * MOUTH_HALF_WIDTH, 1.4 * MOUTH_HALF_WIDTH, abs(x))
        w = smoothstep(0.0, 0.14, MOUTH_Y - y)
        if tag == "lower_lip" or (tag == "skin" and y < MOUTH_Y):
            w = max(w, mouth)
        w *= smoothstep(-0.4, 0.15, z)
    if w <= 0:
        return None
    hinge_y, hinge_z, angle = -0.15, -0.15, 0.24 * w
    dy, dz = y - hinge_y, z - hinge_z
    c, s = math.cos(angle), math.sin(angle)
    ny = hinge_y + dy * c - dz * s
    nz = hinge_z + dy * s + dz * c
    return (0.0, ny - y, nz - z)


def apply_offsets(mesh, offset):
    out = []
    for p, tag in zip(mesh.v, mesh.tags):
        o = offset(p, tag)
        if o is None or math.sqrt(o[0] ** 2 + o[1] ** 2 + o[2] ** 2) < MIN_OFFSET:
            out.append(p)
        else:
            out.append([p[0] + o[0], p[1] + o[1], p[2] + o[2]])
    return out


# ---------------------------------------------------------------- writing


def num(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def obj_lines(mesh, positions, normals, title):
    lines = ["# Kalvex example: " + title, "mtllib head.mtl"]
    k = WRITTEN_SCALE
    lines += ["v %s %s %s" % (num(k * x), num(k * y), num(k * z)) for x, y, z in positions]
    lines += ["vt %s %s" % (num(u), num(v)) for u, v in mesh.vt]
    lines += ["vn %s %s %s" % (num(x), num(y), num(z)) for x, y, z in normals]
    current = None
    for material, face in mesh.faces:
        if material != current:
            lines.append("usemtl " + material)
            current = material
        lines.append("f " + " ".join("%d/%d/%d" % (v + 1, t + 1, v + 1) for v, t in face))
    return lines


def grouped_by_material(mesh):
    """Faces in material order, so each material has one `usemtl` block."""
    order = ["skin", "lips", "mouth", "eyes", "iris", "pupil"]
    mesh.faces.sort(key=lambda f: order.index(f[0]))


def shuffled(mesh):
    """The same mesh with its vertices renumbered by a fixed stride permutation."""
    count = len(mesh.v)
    stride = 7919
    while math.gcd(stride, count) != 1:
        stride += 2
    new_of_old = [(i * stride) % count for i in range(count)]
    out = Mesh()
    out.v = [None] * count
    out.tags = [None] * count
    for old, new in enumerate(new_of_old):
        out.v[new] = mesh.v[old]
        out.tags[new] = mesh.tags[old]
    out.vt = mesh.vt
    out.faces = [[mat, [(new_of_old[v], t) for v, t in face]] for mat, face in mesh.faces]
    return out


MTL = """# Kalvex example materials
newmtl skin
Ka 0.25 0.2 0.18
Kd 0.9 0.72 0.62
Ks 0.15 0.15 0.15
Ns 60

newmtl lips
Ka 0.2 0.1 0.1
Kd 0.78 0.36 0.38
Ks 0.4 0.4 0.4
Ns 200

newmtl mouth
Ka 0.05 0.01 0.01
Kd 0.3 0.08 0.1
Ks 0 0 0
Ns 10

newmtl eyes
Ka 0.2 0.2 0.2
Kd 0.95 0.95 0.93
Ks 0.6 0.6 0.6
Ns 400

newmtl iris
Ka 0.05 0.1 0.1
Kd 0.2 0.42 0.55
Ks 0.6 0.6 0.6
Ns 400

newmtl pupil
Ka 0 0 0
Kd 0.03 0.03 0.03
Ks 0.8 0.8 0.8
Ns 400
"""


def write(path, lines):
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    os.makedirs(out_dir, exist_ok=True)

    head = build_head(56, 44, 0.33, 0.7, 12, 8)
    grouped_by_material(head)
    normals = vertex_normals(head.v, head.faces)
    base = obj_lines(head, head.v, normals, "a head")
    write(os.path.join(out_dir, "head.obj"), base)
    with open(os.path.join(out_dir, "head.mtl"), "w", newline="\n") as f:
        f.write(MTL)

    count = len(head.v)
    for name, offset in (("smile", smile_offset), ("blink_L", blink_left_offset),
                         ("jaw_open", jaw_open_offset)):
        positions = apply_offsets(head, offset)
        lines = obj_lines(head, positions, normals, "the head, " + name.replace("_", " "))
        write(os.path.join(out_dir, "head_%s.obj" % name), lines[:2] + lines[2:2 + count] + base[2 + count:])

    mixed = shuffled(head)
    write(os.path.join(out_dir, "head_shuffled.obj"),
          obj_lines(mixed, mixed.v, vertex_normals(mixed.v, mixed.faces), "the head, vertices in another order"))

    lod = build_head(28, 22, 0.5, 0.4, 8, 5)
    grouped_by_material(lod)
    write(os.path.join(out_dir, "head_lod.obj"),
          obj_lines(lod, lod.v, vertex_normals(lod.v, lod.faces), "the head at a lower resolution"))


if __name__ == "__main__":
    main()
