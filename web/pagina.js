// The page's side of a conversion: it hands the chosen file to the console
// program (CorvaneModule, the WebAssembly build of app/main.cpp) and offers
// what the program wrote. Every rule of the conversion is the program's;
// this script only moves bytes in and out and says what happened.
'use strict';

(() => {
  // Files above this size are refused before they are read. The page holds
  // the whole input, and the output up to about 3.5 times its size while
  // it grows (the old room and the new one) and is copied for the download:
  // for a record file, whose waypoint file is some 1.4 times larger, about
  // 5 times the input at the peak, under 1.5 GiB for 256 MiB, which a
  // desktop browser gives a tab. Larger files are for the console program,
  // which streams them.
  const kLimite = 256 * 1024 * 1024;

  // Where the run finds its files, in the module's memory file system.
  const kEntrada = '/datos/entrada';
  const kCarpeta = '/trabajo';
  const kSalida = 'salida';
  const kResto = 'Resto.TXT';
  // The program writes the output under this name and renames it to
  // kSalida once it is whole.
  const kSalidaTemporal = '.' + kSalida + '.corvane-tmp';

  const entrada = document.getElementById('entrada');
  const tipo = document.getElementById('tipo');
  const estado = document.getElementById('estado');
  const salida = document.getElementById('salida');
  const resto = document.getElementById('resto');
  const consola = document.getElementById('consola');

  let fichero = null;  // the file chosen last
  let turno = 0;       // counts conversions: only the last one shows
  let enlaces = [];    // the object URLs of the offered downloads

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
  }

  function Ofrecer(enlace, bytes, nombre) {
    const url = URL.createObjectURL(
        new Blob([bytes], {type: 'application/octet-stream'}));
    enlaces.push(url);
    enlace.href = url;
    enlace.download = nombre;
    enlace.textContent = 'Descargar ' + nombre;
    enlace.hidden = false;
  }

  // The bytes of the file at `ruta`, or null when the run did not make it.
  function Contenido(FS, ruta) {
    const nodo = FS.analyzePath(ruta).object;
    if (!nodo) return null;
    const datos = nodo.contents;
    if (datos instanceof Uint8Array) return datos.subarray(0, nodo.usedBytes);
    return FS.readFile(ruta);
  }

  // Runs the program on `bytes` with the kind letter `letra` ("" for none)
  // in a module of its own, so that every run starts as a new process
  // does. Standard input is at its end, so the usage screen's pause does
  // not wait. Gives the exit status, what went to the console, and the
  // output and side file as the run left them (null when not made).
  async function Ejecutar(bytes, letra) {
    const texto = [];
    const modulo = await CorvaneModule({
      noInitialRun: true,
      thisProgram: 'corvane',
      preRun: [(m) => m.FS.init(() => null, (b) => texto.push(b & 255),
                                (b) => texto.push(b & 255))],
    });
    const FS = modulo.FS;
    // The memory file system grows a file by an eighth at a time above
    // 1 MiB, into a new array each time, copying it whole: for an output of
    // 100 MiB that was most of the run. Here a file that outgrows 1 MiB
    // grows by half, and the output (under its temporary name while it is
    // written) gets room for the input's size at once (it is about as large
    // as its input).
    const MEMFS = FS.lookupPath('/').node.mount.type;
    const Ampliar = MEMFS.expandFileStorage;
    MEMFS.expandFileStorage = (nodo, capacidad) => {
      const actual = nodo.contents ? nodo.contents.length : 0;
      if (capacidad > actual && capacidad > 1048576) {
        capacidad = Math.max(capacidad, Math.floor(1.5 * actual),
                             nodo.name === kSalida ||
                                     nodo.name === kSalidaTemporal ?
                                 bytes.length : 0);
      }
      Ampliar.call(MEMFS, nodo, capacidad);
    };
    FS.mkdir('/datos');
    FS.mkdir(kCarpeta);
    FS.writeFile(kEntrada, bytes, {canOwn: true});
    FS.chdir(kCarpeta);
    const argumentos = [kEntrada, kSalida];
    if (letra) argumentos.push(letra);
    const codigo = modulo.callMain(argumentos);
    return {
      codigo,
      consola: Uint8Array.from(texto),
      salida: Contenido(FS, kCarpeta + '/' + kSalida),
      resto: Contenido(FS, kCarpeta + '/' + kResto),
    };
  }

  function Mostrar(nombre, r, ms) {
    consola.textContent = kDecodificador.decode(r.consola).replace(/\r\n?/g, '\n');
    estado.dataset.ms = ms.toFixed(1);
    if (r.codigo !== 0 && r.codigo !== 2) {
      // The fatal report: whatever was written is not a whole file.
      estado.textContent = 'La conversión ha fallado (vea el informe de ' +
          'abajo). No se ofrece ningún fichero.';
      return;
    }
    if (!r.salida) {
      estado.textContent = r.codigo === 2 ?
          'No se ha convertido nada: el fichero mezcla los dos formatos.' :
          'No se ha convertido nada: el fichero no tiene puntos de ' +
              'ninguno de los dos formatos.';
      return;
    }
    // The record file that the program writes starts with "// ", the
    // waypoint file with its header.
    const aRegistros = r.salida[0] === 0x2f && r.salida[1] === 0x2f;
    const nombreSalida = Renombrar(nombre, aRegistros ? '.txt' : '.wpt');
    Ofrecer(salida, r.salida, nombreSalida);
    let texto = (aRegistros ? 'De wpt de OziExplorer a Vantrel: ' :
                              'De Vantrel a wpt de OziExplorer: ') +
        nombreSalida + ', ' + Tamano(r.salida.length);
    if (r.resto) {
      Ofrecer(resto, r.resto, kResto);
      texto += '; ' + kResto + ', ' + Tamano(r.resto.length);
    }
    estado.textContent = texto + '. Hecho en ' + Segundos(ms) + '.';
  }

  async function Convertir() {
    const mio = ++turno;
    const elegido = fichero;
    Limpiar();
    if (elegido.size > kLimite) {
      estado.textContent = 'El fichero es demasiado grande para el ' +
          'navegador (' + Miles(Math.ceil(elegido.size / 1048576)) +
          ' MiB; el límite es ' + kLimite / 1048576 + ' MiB). Conviértalo ' +
          'con el programa de consola.';
      return;
    }
    estado.textContent = 'Convirtiendo ' + elegido.name + '…';
    const inicio = performance.now();
    try {
      const bytes = new Uint8Array(await elegido.arrayBuffer());
      const r = await Ejecutar(bytes, tipo.value);
      if (mio !== turno) return;
      Mostrar(elegido.name, r, performance.now() - inicio);
    } catch (error) {
      if (mio !== turno) return;
      Limpiar();
      console.error(error);
      estado.textContent = error instanceof RangeError ?
          'No hay memoria suficiente en el navegador para este fichero. ' +
              'Conviértalo con el programa de consola.' :
          'No se ha podido convertir el fichero en el navegador (' +
              error + ').';
    }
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
})();
