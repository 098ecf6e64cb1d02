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
// gives its exit status, its standard output and the files it made.
function RunNative(input, kind) {
  const folder = fs.mkdtempSync(path.join(work, 'nativo-'));
  fs.copyFileSync(input, path.join(folder, 'entrada'));
  const args = ['entrada', 'salida'];
  if (kind) args.push(kind);
  const start = process.hrtime.bigint();
  const run = spawnSync(env.NATIVE, args, {cwd: folder, stdio: ['ignore', 'pipe', 'inherit']});
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  const read = (name) => {
    const file = path.join(folder, name);
    return fs.existsSync(file) ? fs.readFileSync(file) : null;
  };
  const result = {status: run.status, stdout: run.stdout, output: read('salida'),
                  side: read('Resto.TXT'), ms};
  fs.rmSync(folder, {recursive: true});
  return result;
}

const kWindows1252 = new TextDecoder('windows-1252');
const AsText = (bytes) => kWindows1252.decode(bytes).replace(/\r\n?/g, '\n');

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

// --- The cases --------------------------------------------------------------

const cases = [];
const Case = (name, run) => cases.push({name, run});

Case('the bundled example converts to waypoints and back as the console program does',
     async (page) => {
  const records = path.join(env.EXAMPLES, 'puntos.txt');
  const want = RunNative(records);
  await ExpectSameFiles(page, await Convert(page, records), want, 'puntos.wpt');
  const waypoints = Write('puntos.wpt', want.output);
  const back = RunNative(waypoints);
  const got = await Convert(page, waypoints);
  assert.match(got.status, /^De wpt de OziExplorer a Vantrel: puntos\.txt, /);
  await ExpectSameFiles(page, got, back, 'puntos.txt');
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
  }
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
    const bytes = [];
    // The module's script, as the page hands it to its worker.
    const CorvaneModule = new Function(
        document.getElementById('modulo').textContent + '\nreturn CorvaneModule;')();
    const module = await CorvaneModule({
      noInitialRun: true,
      thisProgram: 'corvane',
      preRun: [(m) => m.FS.init(() => null, (b) => bytes.push(b & 255), (b) => bytes.push(b & 255))],
    });
    module.FS.writeFile('/entrada', new TextEncoder().encode('ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110\r\n'));
    const status = module.callMain(['/entrada', '/no-hay/salida']);
    return {status, report: new TextDecoder('windows-1252').decode(new Uint8Array(bytes))};
  });
  const folder = fs.mkdtempSync(path.join(work, 'nativo-'));
  fs.writeFileSync(path.join(folder, 'entrada'), 'ADD|INT|NASOS|ESPANA|N 39~28.010|W000~29.110\r\n');
  const want = spawnSync(env.NATIVE, ['entrada', 'no-hay/salida'], {cwd: folder});
  fs.rmSync(folder, {recursive: true});
  const masked = (text) => text.replace(/ at [0-9A-F]{8}\./, ' at ADDRESS.');
  assert.equal(got.status, want.status);
  assert.equal(masked(got.report), masked(want.stdout.toString('latin1')));
  assert.match(got.report, /^Exception EInOutError in module corvane at [0-9A-F]{8}\.\nInvalid filename\.\r\n$/);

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
async function Timed(page, name, points) {
  const records = path.join(work, name);
  const want = RunNative(records);
  const got = await Convert(page, records);
  await ExpectSameFiles(page, got, want, name.replace(/\.txt$/, '.wpt'));
  const waypoints = Write(name.replace(/\.txt$/, '.wpt'), want.output);
  const back = RunNative(waypoints);
  const gotBack = await Convert(page, waypoints);
  await ExpectSameFiles(page, gotBack, back, name);
  console.log(`    ${points} points, ${(fs.statSync(records).size / 1048576).toFixed(1)} MiB: ` +
              `records to waypoints ${got.ms.toFixed(0)} ms in the page, ` +
              `${want.ms.toFixed(0)} ms native; waypoints to records ` +
              `${gotBack.ms.toFixed(0)} ms in the page, ${back.ms.toFixed(0)} ms native`);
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
  await page.screenshot({path: env.SCREENSHOT, fullPage: true});
});

await Check('the page raised no script error', async () => assert.deepEqual(errors, []));

await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
console.log(failed ? `${failed} of the page tests failed` : 'all page tests passed');
process.exit(failed ? 1 : 0);
