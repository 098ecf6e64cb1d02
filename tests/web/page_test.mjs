// The page in a real browser: Debian's Chromium, headless, driven through
// playwright-core. Every conversion is checked against the native program
// run on the same file: the downloads byte for byte, the console text as
// the native program's standard output turned into text. Times are
// printed, never checked. tests/web/run.sh sets the environment:
//   PAGE_DIR    the built page's folder (index.html)
//   NATIVE      the native program
//   WORK        a scratch folder holding cien_mil.txt, trescientos_mil.txt
//               and un_millon.txt
//   EXAMPLES    the bundled examples
//   SCREENSHOT  where the screenshot of the page goes
//   ONLY        (optional) runs only the cases whose name holds this text
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

import {chromium} from 'playwright-core';

const env = process.env;
const work = env.WORK;
const kPageLimit = 600 * 1024;        // the whole page folder, at most
const kSizeLimit = 256 * 1024 * 1024;  // the page's input limit

// --- The native program ---------------------------------------------------

// Runs the native program in a folder of its own on a copy of `input`;
// gives its exit status, its standard output and error and the files it
// made.
function RunNative(input, kind) {
  const folder = fs.mkdtempSync(path.join(work, 'nativo-'));
  fs.copyFileSync(input, path.join(folder, 'entrada'));
  const args = ['entrada', 'salida'];
  if (kind) args.push(kind);
  const start = process.hrtime.bigint();
  const run = spawnSync(env.NATIVE, args, {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']});
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const read = (name) => {
    const file = path.join(folder, name);
    return fs.existsSync(file) ? fs.readFileSync(file) : null;
  };
  const result = {status: run.status, stdout: run.stdout, stderr: run.stderr,
                  output: read('salida'),
                  side: read('Resto.TXT'), ms};
  fs.rmSync(folder, {recursive: true});
  return result;
}

const kWindows1252 = new TextDecoder('windows-1252');
const AsText = (bytes) => kWindows1252.decode(bytes).replace(/\r\n?/g, '\n');

// The lines of the native program's report on standard error.
const ReportOf = (run) => AsText(run.stderr).split('\n').filter((line) => line.length > 0);

// The page's kind list, as the page names it where the console names its
// kind letters.
const kPageKindList = 'la lista «Tipo para los puntos sin marca» (Aeropuerto, Vor, NDB o Int)';

// A report line as the page shows it: the console's kind letter is the
// page's kind list.
const InPageWords = (line) => line
    .replace(/falta la letra de tipo \(A, V, N o I\)$/, 'elija un tipo en ' + kPageKindList)
    .replace(/letra de tipo ("[^"]*") desconocida \(vale A, V, N o I\)$/,
             'tipo $1 desconocido: elija uno de ' + kPageKindList);

// --- The page ---------------------------------------------------------------

// Serves the page folder over HTTP on a free port of this machine.
async function Serve(folder) {
  const server = http.createServer((request, response) => {
    const name = request.url === '/' ? 'index.html' : request.url.slice(1);
    const file = path.join(folder, path.basename(name));
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

// Waits for the conversion started last to end, and gives the page's state.
async function Result(page) {
  await page.waitForFunction(() => {
    const text = document.getElementById('estado').textContent;
    return !text.startsWith('Convirtiendo') && text !== 'Ningún fichero elegido.';
  }, null, {timeout: 300000});
  return page.evaluate(() => {
    const link = (id) => {
      const a = document.getElementById(id);
      return a.hidden ? null : a.getAttribute('download');
    };
    const state = document.getElementById('estado');
    return {
      status: state.textContent,
      ms: state.dataset.ms ? Number(state.dataset.ms) : null,
      console: document.getElementById('consola').textContent,
      report: document.getElementById('informe').hidden ? [] :
          [...document.querySelectorAll('#informe-lineas li')].map((li) => li.textContent),
      output: link('salida'),
      side: link('resto'),
    };
  });
}

// Chooses `file` in the page, with the kind `kind` chosen first.
async function Convert(page, file, kind = '') {
  await page.selectOption('#tipo', kind);
  await page.setInputFiles('#entrada', file);
  return Result(page);
}

// Clicks the link `id` and gives the name and bytes of the download.
async function Download(page, id) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#' + id)]);
  return {name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
}

// Checks that the page's downloads are the native program's files.
async function ExpectSameFiles(page, got, want, outputName) {
  assert.equal(want.status, 0);
  assert.equal(got.output, outputName);
  const output = await Download(page, 'salida');
  assert.equal(output.name, outputName);
  assert.ok(output.bytes.equals(want.output), 'the output differs from the native one');
  if (want.side) {
    assert.equal(got.side, 'Resto.TXT');
    const side = await Download(page, 'resto');
    assert.equal(side.name, 'Resto.TXT');
    assert.ok(side.bytes.equals(want.side), 'Resto.TXT differs from the native one');
  } else {
    assert.equal(got.side, null);
  }
  assert.equal(got.console, '');
  // What the program says is shown beside the map, line for line, in the
  // page's words.
  assert.deepEqual(got.report, ReportOf(want).map(InPageWords));
}

function Write(name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return file;
}

// A plain waypoint file: header and a few waypoints without kind marks.
const kPlainWaypoints = Buffer.from([
  'OziExplorer Waypoint File Version 1.1', 'WGS 84', 'Reserved 2', 'garmin',
  '-1,SAMER,40.471667,-3.560833,,0,1,3,0,65535,SAMER norte,0,0,0,-777,6,0,17,0,10.0,2,,,',
  '-1,TOBEK,41.297100,2.078500,,0,1,3,0,65535,Cruce \xC1rea,0,0,0,-777,6,0,17,0,10.0,2,,,',
  '-1,,-33.5,151.25,,0,1,3,0,65535,,0,0,0,-777,6,0,17,0,10.0,2,,,',
].map((line) => line + '\r\n').join(''), 'latin1');

// --- The map ----------------------------------------------------------------

const kMarkLimit = 2000;  // the most marks the map draws

// The kinds of the waypoint file's symbols (field 6), as the map names them.
const kSymbolKinds = {0: 'APT', 109: 'VOR', 108: 'NDB', 70: 'INT'};

// What the map must show for a file that the native program wrote: one
// title per point on the globe, "NAME (KIND): POSITION", the position as
// the file has it.
function ExpectedTitles(bytes, records) {
  const lines = AsText(bytes).split('\n').filter((line) => line !== '');
  const OnGlobe = (lat, lon) => Math.abs(lat) <= 90 && Math.abs(lon) <= 180;
  if (records) {
    const Degrees = (text) => {
      const [, whole, minutes] = text.match(/(\d+)~(\d+\.\d+)/);
      return Number(whole) + Number(minutes) / 60;
    };
    return lines.filter((line) => /^ADD\|(APT|VOR|NDB|INT)\|/.test(line)).flatMap((line) => {
      const f = line.split('|');
      const [lat, lon] = f[1] === 'INT' ? [f[4], f[5]] : [f[6], f[7]];
      return OnGlobe(Degrees(lat), Degrees(lon)) ?
          [`${f[2]} (${f[1]}): ${lat} ${lon.replace(/ {2}\/\/$/, '')}`] : [];
    });
  }
  return lines.slice(4).flatMap((line) => {
    const f = line.split(',');
    return OnGlobe(Number(f[2]), Number(f[3])) ?
        [`${f[1]} (${kSymbolKinds[f[5]]}): ${f[2]}, ${f[3]}`] : [];
  });
}

// The lines of `bytes` that are points: waypoints after the header, or
// records (counted without splitting a large file into strings).
function CountPoints(bytes, records) {
  let count = 0;
  for (let at = 0; at < bytes.length;) {
    const end = bytes.indexOf(10, at);
    const next = end < 0 ? bytes.length : end + 1;
    if (records ? bytes.subarray(at, at + 4).toString() === 'ADD|' : next - at > 2) ++count;
    at = next;
  }
  return records ? count : count - 4;
}

// Waits for the map of the conversion shown, and gives what it shows: the
// svg's box and viewBox, the window's west edge, the note, and every mark
// with its title, kind and the centre of its box on the screen.
async function MapShown(page) {
  await page.waitForFunction(() => document.getElementById('mapa').dataset.estado === 'listo',
                             null, {timeout: 300000});
  return page.evaluate(() => {
    const map = document.getElementById('mapa');
    const box = map.getBoundingClientRect();
    return {
      hidden: document.getElementById('marco').hidden,
      box: {left: box.left, top: box.top, width: box.width, height: box.height},
      viewBox: map.getAttribute('viewBox').split(' ').map(Number),
      west: Number(map.dataset.oeste),
      ms: Number(map.dataset.ms),
      note: document.getElementById('mapa-nota').textContent,
      report: document.getElementById('informe').hidden,
      marks: [...map.querySelectorAll('.punto')].map((mark) => {
        const r = mark.getBoundingClientRect();
        return {title: mark.querySelector('title')?.textContent ?? null,
                kind: mark.getAttribute('class'),
                x: r.left + r.width / 2, y: r.top + r.height / 2};
      }),
    };
  });
}

// Where the map must draw longitude `lon`, latitude `lat` (degrees), by
// the page's equirectangular projection: x = the longitude brought into
// the window [west, west + 360), y = -lat, in the viewBox's units, scaled
// to the svg's box.
function Projected(map, lon, lat) {
  const x = map.west + ((((lon - map.west) % 360) + 360) % 360);
  const [vx, vy, vw, vh] = map.viewBox;
  return {x: map.box.left + (x - vx) * map.box.width / vw,
          y: map.box.top + (-lat - vy) * map.box.height / vh};
}

// Checks that the map shows the points of `written`, the file the native
// program wrote (a record file when `records`), and that the report is
// hidden, or shown when the run had something to say (`reported`): every
// point titled when there are at most kMarkLimit of them, kMarkLimit of
// them and the note saying so when there are more.
async function ExpectMap(page, written, records, reported = false) {
  const map = await MapShown(page);
  assert.equal(map.hidden, false);
  assert.equal(map.report, !reported,
               reported ? 'the report is not shown' : 'the report has nothing to say');
  const count = CountPoints(written, records);
  assert.ok(count > 0);
  if (count <= kMarkLimit) {
    const titles = ExpectedTitles(written, records);
    assert.deepEqual(map.marks.map((m) => m.title).sort(), titles.sort());
    assert.match(map.note, new RegExp(`^${titles.length} puntos en el mapa\\.` +
                                      (titles.length === count ? '$' : ' ')));
  } else {
    assert.equal(map.marks.length, kMarkLimit);
    for (const mark of map.marks) assert.match(mark.title, /^.* \((APT|VOR|NDB|INT)\): /);
    const drawn = map.note.match(/^Se dibujan 2\.000 de los ([\d.]+) puntos, elegidos al azar/);
    assert.ok(drawn, map.note);
    assert.ok(Number(drawn[1].replaceAll('.', '')) <= count, map.note);
  }
  for (const mark of map.marks) {
    assert.equal(mark.kind, 'punto ' + mark.title.match(/\((\w+)\)/)[1].toLowerCase());
  }
  return map;
}

// Samples, in the page, the longest time its thread goes without running
// (a 10 ms timer), as bench/web.mjs does; PauseSeen gives it.
async function WatchPauses(page) {
  await page.evaluate(() => {
    window.longestPause = 0;
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      window.longestPause = Math.max(window.longestPause, now - last);
      last = now;
    }, 10);
  });
}
const PauseSeen = (page) => page.evaluate(() => window.longestPause);

// --- The cases --------------------------------------------------------------

const cases = [];
const Case = (name, run) => cases.push({name, run});

Case('the bundled example converts to waypoints and back as the console program does',
     async (page) => {
  const records = path.join(env.EXAMPLES, 'puntos.txt');
  const want = RunNative(records);
  await ExpectSameFiles(page, await Convert(page, records), want, 'puntos.wpt');
  // The map: a mark for every waypoint written, titled.
  const map = await ExpectMap(page, want.output, false);
  assert.equal(map.marks.length, 30);
  const waypoints = Write('puntos.wpt', want.output);
  const back = RunNative(waypoints);
  const got = await Convert(page, waypoints);
  assert.match(got.status, /^De wpt de OziExplorer a Vantrel: puntos\.txt, /);
  await ExpectSameFiles(page, got, back, 'puntos.txt');
  // And for every record written.
  assert.equal((await ExpectMap(page, back.output, true)).marks.length, 30);
});

Case('the map draws each point where the projection puts it, across the antimeridian too, ' +
     'and zooms and pans', async (page) => {
  // Two points 0.2 degrees apart across the antimeridian, one 2.5 degrees
  // west.
  const points = [['ESTE', 179.9, -16.5], ['OESTE', -179.9, -16.75], ['NADI', 177.4433, -17.755]];
  const file = Write('fiyi.txt', [
    'ADD|INT|ESTE|FIYI|S 16~30.000|E179~54.000',
    'ADD|INT|OESTE|FIYI|S 16~45.000|W179~54.000',
    'ADD|APT|NADI|FIYI|NADI|INTL|S 17~45.300|E177~26.598|59',
  ].map((line) => line + '\r\n').join(''));
  const towards = RunNative(file);
  await ExpectSameFiles(page, await Convert(page, file), towards, 'fiyi.wpt');
  await ExpectMap(page, towards.output, false);
  // The same points back to records, and one beyond the latitude's limit,
  // which gives no record: the report counts it and the map leaves it out.
  const waypoints = Write('fiyi.wpt', Buffer.concat([towards.output, Buffer.from(
      '-1,FUERA,95.000000,10.000000,,70,1,4,65535,8388736,FUERA|I*|NADA|,0,0,0,-777,6,0,17,0,10.0,2,,,\r\n')]));
  const want = RunNative(waypoints);
  await ExpectSameFiles(page, await Convert(page, waypoints), want, 'fiyi.txt');
  const Check = (map) => {
    assert.equal(map.marks.length, 3);
    for (const [name, lon, lat] of points) {
      const mark = map.marks.find((m) => m.title.startsWith(name + ' '));
      const at = Projected(map, lon, lat);
      assert.ok(Math.abs(mark.x - at.x) < 1 && Math.abs(mark.y - at.y) < 1,
                `${name} drawn at ${mark.x},${mark.y}, projected at ${at.x},${at.y}`);
    }
    return map.marks;
  };
  const map = await ExpectMap(page, want.output, true, true);
  assert.match(map.note, /^3 puntos en el mapa\.$/);
  // The view opens on the points, not on the whole world, and the two
  // points across the antimeridian are side by side, inside the map.
  assert.ok(map.viewBox[2] < 20, `view ${map.viewBox}`);
  let marks = Check(map);
  const [east, west] = [marks.find((m) => m.title.startsWith('ESTE')),
                        marks.find((m) => m.title.startsWith('OESTE'))];
  assert.ok(Math.abs(east.x - west.x) < map.box.width / 20, `${east.x} and ${west.x}`);
  for (const m of marks) {
    assert.ok(m.x > map.box.left && m.x < map.box.left + map.box.width &&
              m.y > map.box.top && m.y < map.box.top + map.box.height, `${m.title} off the map`);
  }
  // The mark is what is under the pointer at its projected place.
  const at = Projected(map, 177.4433, -17.755);
  assert.equal(await page.evaluate(({x, y}) => document.elementFromPoint(x, y)
      ?.querySelector('title')?.textContent, at), 'NADI (APT): S 17~45.300 E177~26.598');

  // The buttons zoom about the middle: half the width, the same middle.
  await page.click('#acercar');
  const closer = await MapShown(page);
  assert.ok(Math.abs(closer.viewBox[2] - map.viewBox[2] / 2) < 1e-9);
  assert.ok(Math.abs(closer.viewBox[0] + closer.viewBox[2] / 2 -
                     (map.viewBox[0] + map.viewBox[2] / 2)) < 1e-9);
  Check(closer);
  // The wheel zooms too, and a drag moves the map with the pointer.
  const middle = {x: map.box.left + map.box.width / 2, y: map.box.top + map.box.height / 2};
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.wheel(0, 300);
  await page.waitForFunction((before) => document.getElementById('mapa').getAttribute('viewBox') !==
                             before, closer.viewBox.join(' '));
  const wheeled = await MapShown(page);
  assert.ok(wheeled.viewBox[2] > closer.viewBox[2], `${wheeled.viewBox} after ${closer.viewBox}`);
  marks = Check(wheeled);
  await page.mouse.down();
  await page.mouse.move(middle.x + 40, middle.y + 20, {steps: 4});
  await page.mouse.up();
  const dragged = await MapShown(page);
  const moved = Check(dragged);
  for (let i = 0; i < marks.length; ++i) {
    assert.ok(Math.abs(moved[i].x - marks[i].x - 40) < 1 && Math.abs(moved[i].y - marks[i].y - 20) < 1,
              `${moved[i].title} moved from ${marks[i].x},${marks[i].y} to ${moved[i].x},${moved[i].y}`);
  }
  // The house button goes back to the points.
  await page.click('#encuadrar');
  assert.deepEqual((await MapShown(page)).viewBox, map.viewBox);
});

Case('a plain waypoint file takes the kind chosen, and a new kind converts it again',
     async (page) => {
  const file = Write('sin_marca.wpt', kPlainWaypoints);
  await ExpectSameFiles(page, await Convert(page, file, ''), RunNative(file), 'sin_marca.txt');
  const withI = RunNative(file, 'I');
  assert.ok(!withI.output.equals(RunNative(file).output), 'kind I must change the file');
  await page.selectOption('#tipo', 'I');
  await ExpectSameFiles(page, await Result(page), withI, 'sin_marca.txt');
  await ExpectSameFiles(page, await Convert(page, file, 'V'), RunNative(file, 'V'),
                        'sin_marca.txt');
});

Case('a run that converts no point says so, with the reason, in the page\'s words, and ' +
     'offers its file only as a plain link', async (page) => {
  const file = Write('plano.txt', kPlainWaypoints);
  const want = RunNative(file);
  assert.equal(want.status, 0);
  const report = ReportOf(want);
  assert.ok(report.some((line) => /^Ning[uú]n punto convertido$/.test(line)), report.join('\n'));
  const got = await Convert(page, file, '');
  assert.doesNotMatch(got.status, /Hecho/);
  assert.match(got.status, /^Ningún punto convertido: /);
  // The reason is the report's, in the page's words: the kind list, not a
  // letter the page does not have.
  assert.ok(got.status.includes('sin marca de tipo, sin registro: elija un tipo en ' +
                                kPageKindList), got.status);
  assert.doesNotMatch(got.status + got.report.join('\n'), /letra de tipo|A, V, N o I/);
  assert.deepEqual(got.report, report.map(InPageWords));
  // The file written is offered, as a plain link rather than the button.
  assert.equal(got.output, 'plano.txt');
  assert.ok(await page.evaluate(() => document.getElementById('salida').classList.contains('secundario')));
  assert.ok(await page.isHidden('#marco'), 'no map without points');
  // A kind chosen converts the points: "Hecho", and the main button again.
  const withKind = await Convert(page, file, 'I');
  assert.match(withKind.status, /^De wpt de OziExplorer a Vantrel: plano\.txt, .* Hecho en /);
  assert.ok(await page.evaluate(() => !document.getElementById('salida').classList.contains('secundario')));
});

Case('the coast keeps its width at every zoom, and + keeps the example\'s points in view',
     async (page) => {
  const records = path.join(env.EXAMPLES, 'puntos.txt');
  const want = RunNative(records);
  await ExpectSameFiles(page, await Convert(page, records), want, 'puntos.wpt');
  // The coast's width on the screen: its stroke width in map units, times
  // the view's scale, unless the browser keeps it from scaling.
  const Coast = (map) => page.evaluate((scale) => {
    const land = document.querySelector('#mapa .tierra');
    const style = getComputedStyle(land);
    const width = parseFloat(style.strokeWidth);
    return style.vectorEffect === 'non-scaling-stroke' ? width : width * scale;
  }, map.box.width / map.viewBox[2]);
  const Inside = (map) => map.marks.filter((m) =>
      m.x >= map.box.left && m.x <= map.box.left + map.box.width &&
      m.y >= map.box.top && m.y <= map.box.top + map.box.height);
  const home = await ExpectMap(page, want.output, false);
  // The home view frames the points: every one is on the map, and they
  // spread over most of its width, though they go round much of the globe.
  assert.equal(Inside(home).length, home.marks.length);
  const xs = home.marks.map((m) => m.x);
  assert.ok(home.viewBox[2] < 330, `the home view ${home.viewBox} is the whole world`);
  assert.ok(Math.max(...xs) - Math.min(...xs) >= 0.75 * home.box.width,
            `the points take ${Math.max(...xs) - Math.min(...xs)} of ${home.box.width} px`);
  const before = await Coast(home);
  assert.ok(before > 0.2 && before < 3, `the coast is ${before} px wide`);
  await page.click('#acercar');
  const closer = await MapShown(page);
  assert.ok(Math.abs(closer.viewBox[2] - home.viewBox[2] / 2) < 1e-9);
  // About the view's centre, which lies among the points: some stay in view.
  for (const i of [0, 1]) {
    const centre = (map) => map.viewBox[i] + map.viewBox[i + 2] / 2;
    assert.ok(Math.abs(centre(closer) - centre(home)) < 1e-9, `${closer.viewBox} after ${home.viewBox}`);
  }
  assert.ok(Inside(closer).length >= home.marks.length / 3,
            `${Inside(closer).length} of ${home.marks.length} points in view after +`);
  assert.ok(Math.abs(await Coast(closer) - before) < 0.01);
  await page.click('#acercar');
  await page.click('#acercar');
  const closest = await MapShown(page);
  assert.ok(Math.abs(await Coast(closest) - before) < 0.01, 'the coast widened with the zoom');
  await page.click('#encuadrar');
  assert.deepEqual((await MapShown(page)).viewBox, home.viewBox);
});

Case('a file of both formats gets the page\'s own message, not the usage screen and its prompt',
     async (page) => {
  const file = Write('mezcla.txt', Buffer.concat([
    fs.readFileSync(path.join(env.EXAMPLES, 'puntos.txt')), kPlainWaypoints]));
  const want = RunNative(file);
  assert.equal(want.output, null);
  assert.match(AsText(want.stdout), /Pulsar <ENTER> para continuar/);
  const got = await Convert(page, file);
  assert.match(got.status, /^No se ha convertido nada: el fichero mezcla puntos de los dos formatos/);
  assert.equal(got.console, '');
  assert.equal(got.output, null);
  assert.equal(got.side, null);
  const shown = await page.evaluate(() => document.body.innerText);
  assert.doesNotMatch(shown, /Pulsar|ENTER/);
  // The program's reason, naming the file as the user chose it.
  const reason = ReportOf(want);
  assert.equal(reason.length, 1);
  assert.match(reason[0], /^entrada tiene los dos formatos: registro en la línea \d+, waypoint en la línea \d+$/);
  assert.deepEqual(got.report, [reason[0].replace(/^entrada /, 'mezcla.txt ')]);
});

Case('the help shows the usage screen as the console program writes it for --help',
     async (page) => {
  const help = spawnSync(env.NATIVE, ['--help'], {stdio: ['ignore', 'pipe', 'inherit']});
  assert.equal(help.status, 0);
  await page.waitForFunction(() => document.getElementById('uso').textContent !== '');
  const got = await page.evaluate(() => document.getElementById('uso').textContent);
  assert.equal(got, AsText(help.stdout).trimEnd());
  assert.match(got, /según el tercer\npará/);  // 0xFA and 0xE1 as text
});

Case('an empty file and one of neither format convert to nothing', async (page) => {
  for (const [name, bytes] of [['vacio.txt', ''], ['nada.txt', 'hola\r\nmundo\r\n']]) {
    const file = Write(name, bytes);
    const want = RunNative(file);
    assert.equal(want.output, null);
    const got = await Convert(page, file);
    assert.equal(got.console, AsText(want.stdout));
    assert.equal(got.output, null);
    assert.equal(got.side, null);
    assert.match(got.status, /^No se ha convertido nada: el fichero no tiene puntos de ninguno/);
    assert.ok(await page.isHidden('#marco'), 'no map without a file written');
    // The program's word, naming the file as the user chose it.
    assert.deepEqual(ReportOf(want), ['Nada que convertir en entrada: ni registros ni waypoints']);
    assert.deepEqual(got.report, [`Nada que convertir en ${name}: ni registros ni waypoints`]);
  }
});

Case('what the program says of lines set aside is shown beside the map', async (page) => {
  const file = Write('apartados.txt', Buffer.from([
    '// puntos', 'ADD|APT|LEMD|ESPANA|MADRID|BARAJAS|N 40~28.300|W003~33.650|1998',
    'ADD|INT|MALO|ES|40.47|-3.56', 'add|INT|NASOS|ESPANA|N 39~28.010|W000~29.110',
    'ADD|FRQ|LEMD|TWR|118.150', ''].join('\r\n'), 'latin1'));
  const want = RunNative(file);
  const report = ReportOf(want);
  assert.equal(report.length, 2, report.join('\n'));
  assert.match(report[0], /^1 registro.* \(línea 3\)$/);
  assert.match(report[1], /^1 línea .* \(línea 4\)$/);
  const got = await Convert(page, file);
  await ExpectSameFiles(page, got, want, 'apartados.wpt');
  assert.ok(await page.isVisible('#informe'));
  const map = await MapShown(page);
  assert.equal(map.marks.length, 1);
});

Case('a file dropped on the page converts as a chosen one', async (page) => {
  const bytes = fs.readFileSync(path.join(env.EXAMPLES, 'puntos.txt'));
  await page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], 'soltado.txt'));
    document.querySelector('h1').dispatchEvent(
        new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, [...bytes]);
  await ExpectSameFiles(page, await Result(page), RunNative(path.join(env.EXAMPLES, 'puntos.txt')),
                        'soltado.wpt');
});

Case('a file above the size limit is refused before it is read', async (page) => {
  const file = path.join(work, 'enorme.txt');
  fs.closeSync(fs.openSync(file, 'w'));
  fs.truncateSync(file, kSizeLimit + 1);  // sparse: no disk is used
  const got = await Convert(page, file);
  assert.match(got.status, /demasiado grande para el navegador/);
  assert.equal(got.output, null);
  assert.equal(got.side, null);
  assert.equal(got.console, '');
  fs.rmSync(file);
});

Case('a failed file operation ends with the same report as the native one, and nothing is offered',
     async (page) => {
  // The page never names a file that cannot be made, so the module is run
  // here as the page runs it, with an output in a folder that is not there.
  const got = await page.evaluate(async () => {
    const out = [];
    const err = [];
    // The module's script, as the page hands it to its worker.
    const CorvaneModule = new Function(
        document.getElementById('modulo').textContent + '\nreturn CorvaneModule;')();
    const module = await CorvaneModule({
      noInitialRun: true,
      thisProgram: 'corvane',
      preRun: [(m) => m.FS.init(() => null, (b) => out.push(b & 255), (b) => err.push(b & 255))],
    });
    module.FS.writeFile('/entrada', new TextEncoder().encode('ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110\r\n'));
    const status = module.callMain(['/entrada', '/no-hay/salida']);
    const text = (bytes) => new TextDecoder('windows-1252').decode(new Uint8Array(bytes));
    return {status, report: text(out), line: text(err)};
  });
  const folder = fs.mkdtempSync(path.join(work, 'nativo-'));
  fs.writeFileSync(path.join(folder, 'entrada'), 'ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110\r\n');
  const want = spawnSync(env.NATIVE, ['entrada', 'no-hay/salida'], {cwd: folder});
  fs.rmSync(folder, {recursive: true});
  const masked = (text) => text.replace(/ at [0-9A-F]{8}\./, ' at ADDRESS.');
  assert.equal(got.status, want.status);
  assert.equal(masked(got.report), masked(want.stdout.toString('latin1')));
  assert.match(got.report, /^Exception EInOutError in module corvane at [0-9A-F]{8}\.\nInvalid filename\.\r\n$/);
  // Beside it, on standard error, the line that names the file.
  assert.equal(got.line, 'No existe la carpeta de /no-hay/salida\r\n');
  assert.equal(want.stderr.toString('latin1'), 'No existe la carpeta de no-hay/salida\r\n');

  // The page's own conversion, with its worker told to name that output:
  // the report is shown and nothing is offered.
  await page.evaluate(() => {
    const Post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function(message, ...rest) {
      if (message.tipo === 'convertir') message = {...message, salida: '/no-hay/salida'};
      return Post.call(this, message, ...rest);
    };
  });
  const shown = await Convert(page, path.join(env.EXAMPLES, 'puntos.txt'));
  assert.equal(masked(shown.console), masked(AsText(want.stdout)));
  assert.match(shown.status, /La conversión ha fallado/);
  assert.deepEqual(shown.report, ['No existe la carpeta de /no-hay/salida']);
  assert.equal(shown.output, null);
  assert.equal(shown.side, null);
});

// Records, in the page, every value of the progress bar shown from now on.
async function WatchProgress(page) {
  await page.evaluate(() => {
    window.progressSeen = [];
    const bar = document.getElementById('avance');
    new MutationObserver(() => {
      if (!bar.hidden && !bar.closest('[hidden]')) window.progressSeen.push(bar.value);
    }).observe(bar, {attributes: true});
  });
}

Case('a large file shows its progress, then offers the console program\'s files', async (page) => {
  const records = path.join(work, 'trescientos_mil.txt');
  assert.ok(fs.statSync(records).size > 20 * 1048576);
  await WatchProgress(page);
  const want = RunNative(records);
  const got = await Convert(page, records);
  await ExpectSameFiles(page, got, want, 'trescientos_mil.wpt');
  const seen = await page.evaluate(() => window.progressSeen);
  assert.ok(seen.some((value) => value > 0 && value < 1), `progress seen: ${seen}`);
  for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] >= seen[i - 1], `progress went back: ${seen}`);
  // Done: the bar and the Cancel button are gone.
  assert.ok(await page.isHidden('#marcha'));
});

Case('cancelling a conversion offers nothing and leaves the page ready for the next file',
     async (page) => {
  const large = path.join(work, 'un_millon.txt');
  await page.setInputFiles('#entrada', large);
  await page.waitForSelector('#avance', {state: 'visible'});
  assert.match(await page.textContent('#estado'), /^Convirtiendo un_millon\.txt/);
  await page.click('#cancelar');
  const cancelled = await Result(page);
  assert.match(cancelled.status, /^Conversión cancelada/);
  assert.ok(await page.isHidden('#marco'));
  assert.equal(cancelled.output, null);
  assert.equal(cancelled.side, null);
  assert.ok(await page.isHidden('#marcha'));
  // Nothing of the cancelled run shows up later.
  await page.waitForTimeout(500);
  assert.match(await page.textContent('#estado'), /^Conversión cancelada/);
  // The next file converts as ever, and so does the same file again.
  const records = path.join(env.EXAMPLES, 'puntos.txt');
  await ExpectSameFiles(page, await Convert(page, records), RunNative(records), 'puntos.wpt');
  // The cancelled file can be chosen again (and cancelled again).
  await page.setInputFiles('#entrada', large);
  await page.waitForSelector('#avance', {state: 'visible'});
  await page.click('#cancelar');
  assert.match((await Result(page)).status, /^Conversión cancelada/);
});

// Converts the generated file `name` in both directions, compares, and
// prints the page's times beside the native program's.
// The map of each, at most kMarkLimit marks, is checked too, and the
// longest pause of the page's thread from choosing the file to the map
// drawn is printed with the time the map took after the conversion.
async function Timed(page, name, points) {
  await WatchPauses(page);
  const records = path.join(work, name);
  const want = RunNative(records);
  const got = await Convert(page, records);
  await ExpectSameFiles(page, got, want, name.replace(/\.txt$/, '.wpt'));
  const map = await ExpectMap(page, want.output, false);
  const pause = await PauseSeen(page);
  const waypoints = Write(name.replace(/\.txt$/, '.wpt'), want.output);
  const back = RunNative(waypoints);
  await page.evaluate(() => { window.longestPause = 0; });
  const gotBack = await Convert(page, waypoints);
  await ExpectSameFiles(page, gotBack, back, name);
  const mapBack = await ExpectMap(page, back.output, true);
  const pauseBack = await PauseSeen(page);
  console.log(`    ${points} points, ${(fs.statSync(records).size / 1048576).toFixed(1)} MiB: ` +
              `records to waypoints ${got.ms.toFixed(0)} ms in the page, ` +
              `${want.ms.toFixed(0)} ms native; waypoints to records ` +
              `${gotBack.ms.toFixed(0)} ms in the page, ${back.ms.toFixed(0)} ms native`);
  console.log(`    the map ${map.ms.toFixed(0)} and ${mapBack.ms.toFixed(0)} ms after the ` +
              `conversion, ${map.marks.length} and ${mapBack.marks.length} marks; the page's ` +
              `longest pause ${pause.toFixed(0)} and ${pauseBack.toFixed(0)} ms`);
}

Case('a 100,000-point file converts both ways as the console program does',
     (page) => Timed(page, 'cien_mil.txt', '100,000'));

Case('a 1,000,000-point file converts both ways as the console program does',
     (page) => Timed(page, 'un_millon.txt', '1,000,000'));

// --- The run ----------------------------------------------------------------

const folderSize = fs.readdirSync(env.PAGE_DIR).reduce(
    (sum, name) => sum + fs.statSync(path.join(env.PAGE_DIR, name)).size, 0);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-chromium-'));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  acceptDownloads: true,
  viewport: {width: 900, height: 700},
  args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const server = await Serve(env.PAGE_DIR);
const served = `http://127.0.0.1:${server.address().port}/`;
const fromDisk = pathToFileURL(path.join(env.PAGE_DIR, 'index.html')).href;

let failed = 0;
const Check = async (name, run) => {
  try {
    await run();
    console.log(`ok   ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL ${name}\n${error.stack}`);
  }
};

await Check(`the page folder weighs at most 600 KiB (${(folderSize / 1024).toFixed(0)} KiB)`,
            async () => assert.ok(folderSize <= kPageLimit));

const page = await browser.newPage();
const errors = [];
page.on('pageerror', (error) => errors.push(error));
// ONLY=text runs only the cases whose name holds it.
for (const {name, run} of cases.filter((c) => c.name.includes(env.ONLY ?? ''))) {
  await Check(name, async () => {
    await page.goto(served);
    await run(page);
  });
}

await Check('the page works opened from disk (file://)', async () => {
  await page.goto(fromDisk);
  const records = path.join(env.EXAMPLES, 'puntos.txt');
  const want = RunNative(records);
  const got = await Convert(page, records);
  assert.match(got.status, /^De Vantrel a wpt de OziExplorer: puntos\.wpt, [\d.]+ bytes; Resto\.TXT, /);
  await ExpectSameFiles(page, got, want, 'puntos.wpt');
  await ExpectMap(page, want.output, false);
  await page.screenshot({path: env.SCREENSHOT, fullPage: true});
});

await Check('the page raised no script error', async () => assert.deepEqual(errors, []));

await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
console.log(failed ? `${failed} of the page tests failed` : 'all page tests passed');
process.exit(failed ? 1 : 0);
