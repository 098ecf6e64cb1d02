// The page's side of a conversion: it hands the chosen file to the console
// program (CorvaneModule, the WebAssembly build of app/main.cpp), which
// runs in a worker of its own (trabajador.js), shows how far it has got,
// and offers what the program wrote. Every rule of the conversion is the
// program's; this script only moves files in and out and says what
// happened, in the page's own words.
'use strict';

(() => {
  // Files above this size are refused before they are read. The program
  // reads the file a piece at a time and hands its output over a piece at
  // a time, so the page holds the output whole (for a record file some 1.4
  // times the input) and a few megabytes besides; the output is kept as a
  // Blob, which the browser may keep on disk. Larger files are for the
  // console program, which streams them.
  const kLimite = 256 * 1024 * 1024;

  // Files from this size on show a progress bar.
  const kConAvance = 4 * 1048576;

  // The name the program is given for its output.
  const kSalida = 'salida';
  const kResto = 'Resto.TXT';

  const entrada = document.getElementById('entrada');
  const tipo = document.getElementById('tipo');
  const estado = document.getElementById('estado');
  const salida = document.getElementById('salida');
  const resto = document.getElementById('resto');
  const consola = document.getElementById('consola');
  const marcha = document.getElementById('marcha');
  const avance = document.getElementById('avance');
  const cancelar = document.getElementById('cancelar');
  const uso = document.getElementById('uso');

  let fichero = null;  // the file chosen last
  let turno = 0;       // counts conversions: only the last one shows
  let enlaces = [];    // the object URLs of the offered downloads
  let trabajador = null;  // the worker, made when first needed
  let ocupado = false;    // the worker is converting
  let inicio = 0;         // when the conversion under way started
  let nombre = '';        // the name of its input
  let piezas = new Map();  // its files so far, by name: arrays of Blobs

  // The worker's script: the module's, then the worker's own, from the
  // page's text (a Blob URL, which works from disk as from a server).
  const kCodigo = URL.createObjectURL(new Blob(
      [document.getElementById('modulo').textContent, '\n;\n',
       document.getElementById('trabajador').textContent],
      {type: 'text/javascript'}));

  const kDecodificador = new TextDecoder('windows-1252');

  // "1234567" as "1.234.567".
  function Miles(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  }

  // Milliseconds as seconds with two decimals and a decimal comma.
  function Segundos(ms) {
    return (ms / 1000).toFixed(2).replace('.', ',') + ' s';
  }

  function Tamano(bytes) {
    return Miles(bytes) + (bytes === 1 ? ' byte' : ' bytes');
  }

  // `nombre` with its extension, if any, replaced by `extension`.
  function Renombrar(nombre, extension) {
    const punto = nombre.lastIndexOf('.');
    return (punto > 0 ? nombre.slice(0, punto) : nombre) + extension;
  }

  function Limpiar() {
    for (const url of enlaces) URL.revokeObjectURL(url);
    enlaces = [];
    for (const enlace of [salida, resto]) {
      enlace.hidden = true;
      enlace.removeAttribute('href');
    }
    consola.textContent = '';
    delete estado.dataset.ms;
    delete estado.dataset.etapas;
    delete estado.dataset.memoria;
  }

  function Ofrecer(enlace, blob, nombre) {
    const url = URL.createObjectURL(blob);
    enlaces.push(url);
    enlace.href = url;
    enlace.download = nombre;
    enlace.textContent = 'Descargar ' + nombre;
    enlace.hidden = false;
  }

  function Terminar() {
    piezas = new Map();
    marcha.hidden = true;
    avance.hidden = true;
    avance.value = 0;
    ocupado = false;
  }

  // The worker, made afresh after a cancelled run.
  function Trabajador() {
    if (!trabajador) {
      trabajador = new Worker(kCodigo);
      trabajador.onmessage = Recibir;
      trabajador.onerror = (e) => {
        e.preventDefault();
        Fallo('No se ha podido poner en marcha el conversor (' + e.message + ').');
      };
    }
    return trabajador;
  }

  function Fallo(texto) {
    Terminar();
    Limpiar();
    estado.textContent = texto;
  }

  // What the worker says, about the conversion started last (the worker
  // takes one at a time, and a newer one replaces the worker).
  function Recibir({data}) {
    if (data.turno !== undefined && data.turno !== turno) return;
    if (data.tipo === 'ayuda') {
      // Without the blank lines that end the console's screen.
      uso.textContent = Texto(data.texto).trimEnd();
    } else if (data.tipo === 'avance') {
      avance.value = data.leidos / data.total;
    } else if (data.tipo === 'pieza') {
      // A Blob takes a copy of the bytes, and may keep them on disk.
      if (!piezas.has(data.nombre)) piezas.set(data.nombre, []);
      piezas.get(data.nombre).push(new Blob([data.pieza]));
    } else if (data.tipo === 'vaciar') {
      piezas.set(data.nombre, []);
    } else if (data.tipo === 'fin') {
      const Fichero = (nombre) => !data.hechos.includes(nombre) ? null :
          new Blob(piezas.get(nombre) || [], {type: 'application/octet-stream'});
      data.salida = Fichero(kSalida);
      data.resto = Fichero(kResto);
      Terminar();
      Mostrar(data, performance.now() - inicio);
    } else if (data.tipo === 'fallo') {
      console.error(data.mensaje);
      Fallo(data.memoria ?
          'No hay memoria suficiente en el navegador para este fichero. ' +
              'Conviértalo con el programa de consola.' :
          'No se ha podido convertir el fichero en el navegador (' +
              data.mensaje + ').');
    }
  }

  // The console's bytes as text.
  function Texto(bytes) {
    return kDecodificador.decode(bytes).replace(/\r\n?/g, '\n');
  }

  function Mostrar(r, ms) {
    estado.dataset.ms = ms.toFixed(1);
    estado.dataset.etapas = JSON.stringify(r.etapas);
    estado.dataset.memoria = String(r.memoria);
    if (r.codigo !== 0 && r.codigo !== 2) {
      // The fatal report: whatever was written is not a whole file.
      consola.textContent = Texto(r.consola);
      estado.textContent = 'La conversión ha fallado (vea el informe de ' +
          'abajo). No se ofrece ningún fichero.';
      return;
    }
    if (r.codigo === 2) {
      // The console program shows its usage screen, and waits for Enter:
      // here the page says what is wrong instead (the usage screen is in
      // the help below).
      estado.textContent = 'No se ha convertido nada: el fichero mezcla ' +
          'puntos de los dos formatos, Vantrel y wpt de OziExplorer. ' +
          'Ponga los de cada formato en un fichero aparte.';
      return;
    }
    consola.textContent = Texto(r.consola);
    if (!r.salida) {
      estado.textContent = 'No se ha convertido nada: el fichero no tiene ' +
          'puntos de ninguno de los dos formatos, Vantrel y wpt de ' +
          'OziExplorer.';
      return;
    }
    const nombreSalida = Renombrar(nombre, r.registros ? '.txt' : '.wpt');
    Ofrecer(salida, r.salida, nombreSalida);
    let texto = (r.registros ? 'De wpt de OziExplorer a Vantrel: ' :
                               'De Vantrel a wpt de OziExplorer: ') +
        nombreSalida + ', ' + Tamano(r.salida.size);
    if (r.resto) {
      Ofrecer(resto, r.resto, kResto);
      texto += '; ' + kResto + ', ' + Tamano(r.resto.size);
    }
    estado.textContent = texto + '. Hecho en ' + Segundos(ms) + '.';
  }

  // Stops the conversion under way: the worker goes, with all it held,
  // and the next file gets a new one.
  function Cancelar() {
    if (!ocupado) return;
    ++turno;
    trabajador.terminate();
    trabajador = null;
    Terminar();
    Limpiar();
    entrada.value = '';  // the same file can be chosen again
    fichero = null;
    estado.textContent = 'Conversión cancelada. Elija otro fichero cuando quiera.';
  }

  function Convertir() {
    ++turno;
    const elegido = fichero;
    if (ocupado) {
      // The worker is busy with the file before: it is left for a new one.
      trabajador.terminate();
      trabajador = null;
      Terminar();
    }
    Limpiar();
    if (elegido.size > kLimite) {
      estado.textContent = 'El fichero es demasiado grande para el ' +
          'navegador (' + Miles(Math.ceil(elegido.size / 1048576)) +
          ' MiB; el límite es ' + kLimite / 1048576 + ' MiB). Conviértalo ' +
          'con el programa de consola.';
      return;
    }
    estado.textContent = 'Convirtiendo ' + elegido.name + '…';
    nombre = elegido.name;
    ocupado = true;
    marcha.hidden = false;
    avance.hidden = elegido.size < kConAvance;
    inicio = performance.now();
    Trabajador().postMessage({tipo: 'convertir', turno, fichero: elegido,
                              letra: tipo.value, salida: kSalida});
  }

  function Elegir(nuevo) {
    fichero = nuevo;
    Convertir();
  }

  entrada.addEventListener('change', () => {
    if (entrada.files.length) Elegir(entrada.files[0]);
  });
  tipo.addEventListener('change', () => {
    if (fichero) Convertir();
  });
  cancelar.addEventListener('click', Cancelar);

  // A file dropped anywhere on the page is taken as if chosen.
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('encima');
  });
  document.addEventListener('dragleave', () => {
    document.body.classList.remove('encima');
  });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('encima');
    const ficheros = e.dataTransfer.files;
    if (!ficheros.length) return;
    entrada.files = ficheros;
    Elegir(ficheros[0]);
  });

  // The worker is made at once: it compiles the module while the reader
  // chooses a file, and the help shows the usage screen.
  Trabajador().postMessage({tipo: 'ayuda'});
})();
