#!/usr/bin/env node
// Reads the import lines of the pages (ui/src) and fails when a room imports from a room above it.
// A room is a folder right under ui/src; the files directly in ui/src are the entry, at the top.
// A room may import from itself and from any room below it, never from one above: so no two rooms
// can import each other, and no circle of rooms can form.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

/** The rooms, bottom to top. */
const ROOMS = [
  'styles',
  'assets',
  'bridge',
  'shared',
  'settings',
  'updater',
  'editor',
  'library',
  'capture',
  'workspace',
  'overlay',
  'quick-editor',
  'app',
  '(entry)',
];

const srcRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');

function sourceFiles(folder) {
  const files = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) files.push(...sourceFiles(path));
    else if (/\.(ts|tsx|js|jsx|mjs)$/.test(entry.name)) files.push(path);
  }
  return files;
}

function roomOf(path) {
  const parts = relative(srcRoot, path).split(sep);
  if (parts[0] === '..') return null;
  return parts.length > 1 ? parts[0] : '(entry)';
}

// Static imports and re-exports, side-effect imports, dynamic imports and worker URLs.
const IMPORT = /\bfrom\s*(['"])([^'"\n]+)\1|\bimport\s*\(\s*(['"])([^'"\n]+)\3|\bimport\s+(['"])([^'"\n]+)\5|\bnew\s+URL\(\s*(['"])([^'"\n]+)\7/g;

const rank = new Map(ROOMS.map((room, index) => [room, index]));
const offending = [];
const unplaced = new Set();

for (const file of sourceFiles(srcRoot).sort()) {
  const text = readFileSync(file, 'utf8');
  const from = roomOf(file);
  if (!rank.has(from)) unplaced.add(from);
  for (const match of text.matchAll(IMPORT)) {
    const specifier = match[2] ?? match[4] ?? match[6] ?? match[8];
    if (!specifier.startsWith('.')) continue;
    const to = roomOf(resolve(dirname(file), specifier));
    if (to === null) {
      offending.push({ file, line: lineOf(text, match.index), from, to: 'outside ui/src', specifier });
      continue;
    }
    if (!rank.has(to)) unplaced.add(to);
    if (to !== from && rank.has(from) && rank.has(to) && rank.get(to) > rank.get(from)) {
      offending.push({ file, line: lineOf(text, match.index), from, to, specifier });
    }
  }
}

function lineOf(text, index) {
  let line = 1;
  for (let i = 0; i < index; i++) if (text.charCodeAt(i) === 10) line++;
  return line;
}

let failed = false;
for (const room of [...unplaced].sort()) {
  console.log(`ui/src/${room}: a room missing from the room order in ui/scripts/check-rooms.mjs`);
  failed = true;
}
for (const { file, line, from, to, specifier } of offending) {
  console.log(`${relative(join(srcRoot, '..', '..'), file)}:${line}: ${from} -> ${to} (${specifier})`);
  failed = true;
}
if (failed) {
  console.log(`${offending.length} upward import${offending.length === 1 ? '' : 's'}; rooms bottom to top: ${ROOMS.join(', ')}`);
  process.exit(1);
}
console.log(`rooms, bottom to top: ${ROOMS.join(' < ')}`);
console.log('no upward imports');
