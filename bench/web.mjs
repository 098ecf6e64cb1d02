// The page against the console program on the same files: converts each
// file in headless Chromium (Debian's, driven by playwright-core) and with
// the native program, in alternating rounds, and prints the median times,
// their ratio, the page's stages, the module's peak memory, the time the
// map took after the conversion and the longest time the page's own thread
// went without running, map included. Each round waits for the map, so
// that its reading never overlaps the next run. bench/web.sh sets the
// environment:
//   PAGE_DIR   the built page's folder (index.html)
//   NATIVE     the native program
//   FILES      the files to convert, separated by spaces
//   ROUNDS     rounds per file
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {chromium} from 'playwright-core';

const env = process.env;
const rounds = Number(env.ROUNDS || 5);
const files = env.FILES.split(' ').filter(Boolean);

const Median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// One run of the native program on `input` in a scratch folder next to it;
// its wall time in milliseconds and its output.
function Native(input) {
  const folder = fs.mkdtempSync(path.join(path.dirname(input), 'nativo-'));
  const start = process.hrtime.bigint();
  const run = spawnSync(env.NATIVE, [input, path.join(folder, 'salida')],
                        {cwd: folder, stdio: ['ignore', 'ignore', 'inherit']});
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  assert.equal(run.status, 0);
  const size = fs.statSync(path.join(folder, 'salida')).size;
  fs.rmSync(folder, {recursive: true});
  return {ms, size};
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-chromium-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [...(env.CHROMIUM_FLAGS ? env.CHROMIUM_FLAGS.split(' ') : []),
         '--no-sandbox', '--headless', '--disable-gpu', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const page = await browser.newPage();
await page.goto(pathToFileURL(path.join(env.PAGE_DIR, 'index.html')).href);
// The longest stretch without the page's thread running, sampled every
// 10 ms while a conversion runs.
await page.evaluate(() => {
  window.corvaneGap = 0;
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    window.corvaneGap = Math.max(window.corvaneGap, now - last);
    last = now;
  }, 10);
});

// One conversion of `input` in the page; the page's figures.
async function Page(input) {
  // Emptied first: choosing the same file again is no change.
  await page.evaluate(() => {
    window.corvaneGap = 0;
    document.getElementById('entrada').value = '';
  });
  await page.setInputFiles('#entrada', input);
  await page.waitForFunction(() => !document.getElementById('estado').textContent.startsWith('Convirtiendo'),
                             null, {timeout: 600000});
  // The map, drawn once the conversion is over (on a page that has one).
  await page.waitForFunction(() => {
    const map = document.getElementById('mapa');
    return !map || map.dataset.estado !== 'preparando';
  }, null, {timeout: 600000});
  return page.evaluate(() => {
    const state = document.getElementById('estado');
    const output = document.getElementById('salida');
    const map = document.getElementById('mapa');
    return {
      map: map && map.dataset.ms ? Number(map.dataset.ms) : NaN,
      ms: Number(state.dataset.ms),
      stages: JSON.parse(state.dataset.etapas),
      memory: Number(state.dataset.memoria),
      gap: window.corvaneGap,
      status: state.textContent,
      offered: !output.hidden,
    };
  });
}

const rows = [];
for (const file of files) {
  const bytes = fs.statSync(file).size;
  const native = [];
  const shown = [];
  Native(file);  // the file into the page cache, and a first run
  await Page(file);
  for (let round = 0; round < rounds; ++round) {
    native.push(Native(file).ms);
    const got = await Page(file);
    assert.ok(got.offered, got.status);
    shown.push(got);
  }
  const pageMs = Median(shown.map((s) => s.ms));
  const nativeMs = Median(native);
  rows.push({
    name: path.basename(file),
    mb: bytes / 1e6,
    pageMs,
    nativeMs,
    ratio: pageMs / nativeMs,
    program: Median(shown.map((s) => s.stages.programa)),
    reading: Median(shown.map((s) => s.stages.lectura)),
    writing: Median(shown.map((s) => s.stages.escritura)),
    instance: Median(shown.map((s) => s.stages.instancia)),
    handover: Median(shown.map((s) => s.stages.entrega)),
    memory: Math.max(...shown.map((s) => s.memory)) / 1048576,
    map: Median(shown.map((s) => s.map)),
    gap: Math.max(...shown.map((s) => s.gap)),
    each: shown.map((s, i) => `${s.ms.toFixed(0)}/${native[i].toFixed(0)}`).join(', '),
  });
}

await browser.close();
fs.rmSync(profile, {recursive: true, force: true});

const Fixed = (value, digits) => value.toFixed(digits).padStart(8);
console.log('| file | MB | page ms | console ms | ratio | program ms | reading ms | ' +
            'writing ms | instance ms | handover ms | module peak MiB | map ms | longest pause ms |');
console.log('|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|');
for (const r of rows) {
  console.log(`| ${r.name} | ${Fixed(r.mb, 1)} | ${Fixed(r.pageMs, 0)} | ${Fixed(r.nativeMs, 0)} | ` +
              `${Fixed(r.ratio, 2)} | ${Fixed(r.program, 0)} | ${Fixed(r.reading, 0)} | ` +
              `${Fixed(r.writing, 0)} | ${Fixed(r.instance, 1)} | ` +
              `${Fixed(r.handover, 1)} | ${Fixed(r.memory, 1)} | ${Fixed(r.map, 0)} | ` +
              `${Fixed(r.gap, 0)} |`);
}
for (const r of rows) console.log(`\n${r.name}, each round's page ms / console ms: ${r.each}`);
console.log(`\nMedians of ${rounds} rounds, page and console alternated. page ms runs from ` +
            'choosing the file to the downloads being offered; program ms is the\n' +
            'program\'s run in the worker, of which writing ms went to taking the output; reading ms is the\n' +
            'input read into the worker before the run, instance ms ' +
            'the module\'s start, handover ms the output\'s last piece and the\n' +
            'message to the page. map ms runs from the downloads being offered to the map drawn (the\n' +
            'output read again in a worker of the map\'s own, a sample drawn). The longest pause is the longest time the ' +
            'page\'s own thread\nwent without running during a conversion and its map.');
