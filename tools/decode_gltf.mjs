#!/usr/bin/env node
// Prints the first primitive of the first mesh of a glTF file as glTF-Transform reads it, with
// Google's Draco decoder and meshoptimizer's for the compressed geometry: one JSON object
// {"positions": [...], "indices": [...], "targets": [[...], ...]} (flat arrays). Test only: an
// independent reader to compare the import with.
import { NodeIO } from '@gltf-transform/core';
import { ALL_EXTENSIONS } from '@gltf-transform/extensions';
import draco3d from 'draco3dgltf';
import { MeshoptDecoder } from 'meshoptimizer';

await MeshoptDecoder.ready;
const io = new NodeIO().registerExtensions(ALL_EXTENSIONS).registerDependencies({
    'draco3d.decoder': await draco3d.createDecoderModule(),
    'meshopt.decoder': MeshoptDecoder,
});
const document = await io.read(process.argv[2]);
const primitive = document.getRoot().listMeshes()[0].listPrimitives()[0];
const flat = (accessor) => Array.from(accessor.getArray());
console.log(JSON.stringify({
    positions: flat(primitive.getAttribute('POSITION')),
    indices: flat(primitive.getIndices()),
    targets: primitive.listTargets().map((target) => flat(target.getAttribute('POSITION'))),
}));
