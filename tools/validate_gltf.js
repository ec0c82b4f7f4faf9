#!/usr/bin/env node
// Validates .gltf and .glb files with the Khronos glTF-Validator and prints one summary line per
// file ("<file>: E errors, W warnings, I infos, H hints") and a line per issue. Exit status: 0
// when no file has an error, 1 when one has, 2 when a file cannot be read or validated.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const severityNames = ['error', 'warning', 'info', 'hint'];

async function validateFile(file) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    const report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0,
        writeTimestamp: false,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                const external = path.resolve(path.dirname(file), decodeURIComponent(uri));
                fs.readFile(external, (error, data) => (error ? reject(error.toString()) : resolve(data)));
            }),
    });
    const issues = report.issues;
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos, ${issues.numHints} hints`);
    for (const message of issues.messages)
        console.log(`  ${severityNames[message.severity] || message.severity} ${message.code} ` +
                    `${message.pointer || ''}: ${message.message}`);
    return issues.numErrors === 0;
}

async function main(files) {
    if (files.length === 0) {
        console.error('usage: validate_gltf.js FILE.gltf|FILE.glb...');
        return 2;
    }
    let clean = true;
    for (const file of files) {
        try {
            clean = (await validateFile(file)) && clean;
        } catch (error) {
            console.error(`${file}: cannot validate: ${error}`);
            return 2;
        }
    }
    return clean ? 0 : 1;
}

main(process.argv.slice(2)).then((status) => process.exit(status));
