#!/usr/bin/env python3
"""Writes the crafted seeds of the fuzz corpora: one small file per family of hostile input
(nesting, parent cycles, declared sizes, budgets, files outside, wrapped numbers, control
characters in names, byte-order marks and lone CRs). Each scene seed starts with the byte that
chooses its format (0 .gltf, 1 .glb, 2 .fbx), as fuzz_scene reads it; the FBX seeds go to
fuzz_fbx's corpus too, without that byte."""
import json, struct, os, sys
root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus')
def w(sub, name, data):
    d = os.path.join(root, sub); os.makedirs(d, exist_ok=True)
    data = data if isinstance(data, bytes) else data.encode('latin-1')
    assert len(data) <= 4096, (name, len(data))
    open(os.path.join(d, name), 'wb').write(data)
    if sub == 'scene' and name.endswith('.fbx'):
        w('fbx', name, data[1:])  # the FBX target reads the file itself
BUF = {"uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA", "byteLength": 36}
def gltf(**kw):
    d = {"asset": {"version": "2.0"}, "buffers": [BUF], "bufferViews": [{"buffer": 0, "byteLength": 36}],
         "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
         "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]}
    d.update(kw); return d
def t(d): return b'\x00' + json.dumps(d).encode()
g = json.dumps(gltf())
w('scene', 'deep_extras.gltf', b'\x00' + (g[:-1] + ', "extras": ' + '[' * 1500 + ']' * 1500 + '}').encode())
w('scene', 'brackets_in_strings.gltf', b'\x00' + (g[:-1] + ', "scenes": [{"name": "' + '[' * 1000 + '"}]}').encode())
d = gltf(); d["accessors"][0]["bufferView"] = 2**31; w('scene', 'view_2_31.gltf', t(d))
d = gltf(); d["meshes"][0]["primitives"][0]["indices"] = -5; w('scene', 'indices_minus5.gltf', t(d))
d = gltf(); d["asset"]["version"] = "3.0"; w('scene', 'version3.gltf', t(d))
d = gltf(buffers=[{"uri": "../../etc/passwd", "byteLength": 36}]); w('scene', 'outside.gltf', t(d))
d = gltf(buffers=[{"uri": "data:foo;base64," + "A" * 1000, "byteLength": 36}]); w('scene', 'data_uri.gltf', t(d))
d = gltf(materials=[{"name": "m"}] * 20); d["meshes"][0]["primitives"] = [{"attributes": {"POSITION": 0}, "material": i} for i in range(20)]
w('scene', 'same_material_names.gltf', t(d))
d = gltf(); d["meshes"][0]["name"] = "m\nv 9 9 9"; d["meshes"][0]["extras"] = {"targetNames": ["a\r\nmorphtarget b"]}
d["meshes"][0]["primitives"][0]["targets"] = [{"POSITION": 0}]; w('scene', 'control_names.gltf', t(d))
d = gltf(); d["meshes"][0]["primitives"][0]["targets"] = [{}] * 200; w('scene', 'empty_targets.gltf', t(d))
d = gltf(); d["meshes"][0]["primitives"] = [{"attributes": {"POSITION": 0}}] * 60; w('scene', 'shared_accessor.gltf', t(d))
def glb(js, binary, version=2):
    j = json.dumps(js).encode(); j += b' ' * ((4 - len(j) % 4) % 4)
    binary += b'\0' * ((4 - len(binary) % 4) % 4)
    total = 12 + 8 + len(j) + 8 + len(binary)
    return struct.pack('<III', 0x46546C67, version, total) + struct.pack('<II', len(j), 0x4E4F534A) + j + struct.pack('<II', len(binary), 0x004E4942) + binary
js = {"asset": {"version": "2.0"}, "buffers": [{"byteLength": 36}], "bufferViews": [{"buffer": 0, "byteLength": 36}],
      "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]}
tri = struct.pack('<9f', 0,0,0, 1,0,0, 0,1,0)
w('scene', 'glb_v1.glb', b'\x01' + glb(js, tri, 1))
w('scene', 'glb_v99.glb', b'\x01' + glb(js, tri, 99))
fbx = open(os.path.join(os.path.dirname(__file__), '..', 'tests', 'exchange', 'data', 'inbetween.fbx'), encoding='latin-1').read()
w('scene', 'self_parent.fbx', '\x02' + fbx.replace('C: "OO",400,0', 'C: "OO",400,0\n\tC: "OO",400,400'))
w('scene', 'deep_scopes.fbx', '\x02; FBX 7.4.0 project file\n' + 'A:{' * 600 + '}' * 600)
w('scene', 'declared_array.fbx', '\x02' + fbx.replace('Vertices: *9', 'Vertices: *4000000000'))
def deep_binary(depth):
    out = b'Kaydara FBX Binary  \x00\x1a\x00' + struct.pack('<I', 7400)
    start = len(out); sizes = [0] * depth; sizes[-1] = 14
    for i in range(depth - 2, -1, -1): sizes[i] = 14 + sizes[i + 1] + 13
    at = start
    for i in range(depth):
        out += struct.pack('<IIIB', at + sizes[i], 0, 0, 1) + b'N'; at += 14
    return out + b'\0' * 13 * (depth - 1) + b'\0' * 13
w('scene', 'deep_nodes_binary.fbx', b'\x02' + deep_binary(150))
def node(name, props, n, start, kids=()):
    nb = name.encode(); body = b''; pos = start + 13 + len(nb) + len(props)
    for k in kids:
        b = k(pos + len(body)); body += b
    if kids: body += b'\0' * 13
    return struct.pack('<IIIB', start + 13 + len(nb) + len(props) + len(body), n, len(props), len(nb)) + nb + props + body
hdr = b'Kaydara FBX Binary  \x00\x1a\x00' + struct.pack('<I', 7400)
arr = b'd' + struct.pack('<III', 0xFFFFFFF0, 1, 17) + bytes(17)
f = hdr + node('Objects', b'', 0, len(hdr), [lambda s: node('Vertices', arr, 1, s)]) + b'\0' * 13
w('scene', 'zlib_declared.fbx', b'\x02' + f)
# obj, mtl, omt, lmt
w('obj', 'bom.obj', '\xef\xbb\xbfv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n')
w('obj', 'lone_cr.obj', 'v 0 0 0\rv 1 0 0\rv 0 1 0\rv 1 1 0\rf 1 2 4 3\r')
w('obj', 'inf.obj', 'v inf 0 0\nv 1 nan 0\nv 0 1 0\nf 1 2 3\n')
w('obj', 'fifo_library.obj', 'mtllib /dev/zero\nmtllib ../../../../../tmp\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n')
w('obj', 'index_beyond_32_bits.obj', 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 4294967297 2 3\n')
w('mtl', 'lone_cr.mtl', 'newmtl a\rKd 1 0 0\rnewmtl b\rKd 0 1 0\r')
w('mtl', 'bom.mtl', '\xef\xbb\xbfnewmtl a\nKd 1 0 0\n')
w('omt', 'basept_beyond_32_bits.omt', 'basept 1099511627780\n')
w('omt', 'index_beyond_32_bits.omt', 'basept 3\nv 0 0 0\nd 1 0 0\ni 4294967297\n')
w('omt', 'nan_delta.omt', 'basept 3\nv 0 0 0\nd nan inf -inf\ni 0\n')
w('lmt', 'beyond_32_bits.lmt', 'morphtarget a\nbasept 3\nv 0 0 0\nd 1 0 0\ni 4294967297\nmorphtarget b\nbasept 1099511627780\n')
w('lmt', 'control_names.lmt', 'morphtarget a\x07b\x1b[31m\nbasept 3\nsource x\x01.obj\n')
