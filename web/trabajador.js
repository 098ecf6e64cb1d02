// The page's worker: runs the console program (CorvaneModule, whose script
// comes just before this one in the worker) on the chosen file, away from
// the page's thread, so that the page answers while it works. The worker
// reads the chosen file whole, once; the program reads it through a file of
// its memory file system whose reads are copies from there, and what it
// writes goes out a piece at a time to the page: the module's memory holds
// neither, whatever the size.
//
// Messages from the page:
//   {tipo: 'ayuda'}                      the usage screen's text
//   {tipo: 'convertir', turno, fichero, letra, salida}
//                                        converts `fichero` (a File) with
//                                        the kind letter `letra` ('' for
//                                        none) into the output `salida`
// Messages to the page (those about a conversion carry its `turno`):
//   {tipo: 'ayuda', texto}               the usage screen's bytes
//   {tipo: 'avance', leidos, total}      the share of the input read
//   {tipo: 'pieza', nombre, pieza}       the next bytes of the file `nombre`
//   {tipo: 'vaciar', nombre}             the file `nombre` is emptied
//   {tipo: 'fin', codigo, consola, hechos, registros, etapas, memoria}
//                                        the run's end (see Ejecutar)
//   {tipo: 'fallo', mensaje, memoria}    the run could not go on
'use strict';

(() => {
  // Where the run finds its files, in the module's memory file system.
  const kEntrada = '/datos/entrada';
  const kCarpeta = '/trabajo';
  const kResto = 'Resto.TXT';

  // What the program writes goes to the page in pieces of this size: large
  // enough that a piece's message costs nothing next to its bytes, small
  // enough to be a few megabytes of memory.
  const kPieza = 4 * 1048576;

  // The program reads its input twice: once to choose the direction, once
  // to convert; the share of the two reads done is reported every so many
  // milliseconds (a message is not free: one every 1/200 of the reads cost
  // a tenth of the run).
  const kCadaMs = 100;

  // The module compiled once: each run starts a new instance of it (a new
  // process, as far as the program can tell) without compiling it again.
  let compilado = null;
  const Instanciar = WebAssembly.instantiate;
  WebAssembly.instantiate = async (fuente, importaciones) => {
    if (compilado) {
      // From a compiled module, instantiate gives the instance alone.
      return {module: compilado, instance: await Instanciar(compilado, importaciones)};
    }
    const hecho = await Instanciar(fuente, importaciones);
    compilado = hecho.module;
    return hecho;
  };

  // A file of the memory file system whose reads come from `bytes` (an
  // Int8Array, of the same type as the module's memory, so that a read is
  // a plain copy); `leido(n)` is told of every n bytes read.
  function Entrada(FS, bytes, leido) {
    FS.writeFile(kEntrada, new Uint8Array(0));
    const nodo = FS.lookupPath(kEntrada).node;
    nodo.usedBytes = bytes.length;  // the size the program sees
    nodo.stream_ops = {
      ...nodo.stream_ops,
      read(stream, memoria, donde, cuantos, posicion) {
        const n = Math.max(0, Math.min(cuantos, bytes.length - posicion));
        memoria.set(bytes.subarray(posicion, posicion + n), donde);
        leido(n);
        return n;
      },
      write() {
        throw new FS.ErrnoError(8);  // EBADF: it is open for reading only
      },
    };
  }

  // What the program writes to a file, sent to the page in pieces of
  // kPieza bytes as they fill (the last at the end), each handed over
  // without a copy: the page makes them into Blobs on its own thread while
  // the program goes on. Files are written from start to end.
  class Recogida {
    constructor(nombre, turno) {
      this.nombre = nombre;
      this.turno = turno;
      this.pieza = new Uint8Array(kPieza);
      this.usados = 0;
      this.total = 0;
      this.ms = 0;  // the time spent taking the bytes
      this.primeros = new Uint8Array(2);
    }

    Escribir(memoria, donde, cuantos) {
      let bytes = new Uint8Array(memoria.buffer, memoria.byteOffset + donde, cuantos);
      if (this.total < 2) this.primeros.set(bytes.subarray(0, 2 - this.total), this.total);
      this.total += cuantos;
      while (bytes.length) {
        const n = Math.min(bytes.length, kPieza - this.usados);
        this.pieza.set(bytes.subarray(0, n), this.usados);
        this.usados += n;
        bytes = bytes.subarray(n);
        if (this.usados === kPieza) this.Enviar();
      }
    }

    // The file is emptied: so are its pieces in the page.
    Vaciar() {
      this.usados = this.total = 0;
      postMessage({tipo: 'vaciar', turno: this.turno, nombre: this.nombre});
    }

    Enviar() {
      const pieza = this.usados === kPieza ? this.pieza : this.pieza.slice(0, this.usados);
      postMessage({tipo: 'pieza', turno: this.turno, nombre: this.nombre, pieza},
                  [pieza.buffer]);
      this.pieza = new Uint8Array(kPieza);
      this.usados = 0;
    }

    Terminar() {
      if (this.usados) this.Enviar();
      this.pieza = null;
    }
  }

  // The program writes each output under a temporary name beside it,
  // ".NAME.corvane-tmp", and gives it its own name only when the run has
  // succeeded; NAME itself is held open meanwhile, and never written.
  const kTemporal = /^\.(.+)\.corvane-tmp$/;

  // Every file that the program makes in kCarpeta is gathered by a
  // Recogida of the conversion `turno`; `recogidas` gets them by name,
  // what is written under a temporary name being gathered as its file's.
  function Recoger(FS, recogidas, turno) {
    const MEMFS = FS.lookupPath('/').node.mount.type;
    const Crear = MEMFS.createNode;
    MEMFS.createNode = (padre, nombre, modo, dispositivo) => {
      const nodo = Crear.call(MEMFS, padre, nombre, modo, dispositivo);
      if (padre && FS.isFile(modo) && FS.getPath(padre) === kCarpeta) {
        const temporal = kTemporal.exec(nombre);
        const fichero = temporal ? temporal[1] : nombre;
        const recogida = new Recogida(fichero, turno);
        recogidas.set(fichero, recogida);
        nodo.stream_ops = {
          ...nodo.stream_ops,
          write(stream, memoria, donde, cuantos, posicion) {
            if (posicion !== recogida.total) throw new FS.ErrnoError(70);  // ESPIPE
            const reloj = performance.now();
            recogida.Escribir(memoria, donde, cuantos);
            recogida.ms += performance.now() - reloj;
            return cuantos;
          },
          read() {
            throw new FS.ErrnoError(8);  // EBADF: it is open for writing only
          },
        };
        // The program empties its output before it writes it.
        const Atributos = nodo.node_ops.setattr;
        nodo.node_ops = {
          ...nodo.node_ops,
          setattr(n, atributos) {
            if (atributos.size === 0) recogida.Vaciar();
            Atributos(n, atributos);
          },
        };
      }
      return nodo;
    };
  }

  // The bytes of the module's memory, which only grows: its peak.
  function Memoria(modulo) {
    return modulo.HEAP8 ? modulo.HEAP8.buffer.byteLength : 0;
  }

  // A new instance of the module whose standard output goes to `consola`
  // and its standard error, the report of what was not converted as
  // written, to `errores` (to `consola` too when there is no `errores`).
  function Modulo(consola, errores = consola) {
    return CorvaneModule({
      noInitialRun: true,
      thisProgram: 'corvane',
      preRun: [(m) => m.FS.init(() => null, (b) => consola.push(b & 255),
                                (b) => errores.push(b & 255))],
    });
  }

  async function Ayuda() {
    const consola = [];
    const modulo = await Modulo(consola);
    modulo.callMain(['--help']);
    postMessage({tipo: 'ayuda', texto: Uint8Array.from(consola)});
  }

  // Runs the program on `fichero` with the kind letter `letra` into the
  // output `salida` (in kCarpeta, unless it names a folder of its own).
  // Standard input is at its end, so the usage screen's pause does not
  // wait. Tells the page the exit status, what went to the console, the
  // names of the files made (their bytes went before, in pieces), whether
  // the output is a record file, the time of each stage in milliseconds and
  // the module's memory in bytes.
  async function Ejecutar({turno, fichero, letra, salida}) {
    const etapas = {};
    let reloj = performance.now();
    const Etapa = (nombre) => {
      const ahora = performance.now();
      etapas[nombre] = ahora - reloj;
      reloj = ahora;
    };
    // The file read whole at once, and once: the program reads it twice,
    // and a piece at a time with FileReaderSync, each piece of which
    // crosses from the browser's process, took as long for each read.
    const bytes = new Int8Array(await fichero.arrayBuffer());
    Etapa('lectura');
    const consola = [];
    const errores = [];
    const modulo = await Modulo(consola, errores);
    Etapa('instancia');
    const FS = modulo.FS;
    const recogidas = new Map();
    Recoger(FS, recogidas, turno);
    FS.mkdir('/datos');
    FS.mkdir(kCarpeta);
    const total = 2 * fichero.size;
    let leidos = 0;
    let avisado = performance.now();
    Entrada(FS, bytes, (n) => {
      leidos += n;
      const ahora = performance.now();
      if (ahora - avisado >= kCadaMs) {
        avisado = ahora;
        postMessage({tipo: 'avance', turno, leidos: Math.min(leidos, total), total});
      }
    });
    FS.chdir(kCarpeta);
    const argumentos = [kEntrada, salida];
    if (letra) argumentos.push(letra);
    const codigo = modulo.callMain(argumentos);
    Etapa('programa');
    // Of which taking the output.
    etapas.escritura = [...recogidas.values()].reduce((ms, r) => ms + r.ms, 0);
    for (const recogida of recogidas.values()) recogida.Terminar();
    const hecha = recogidas.get(salida);
    const mensaje = {
      tipo: 'fin',
      turno,
      codigo,
      consola: Uint8Array.from(consola),
      errores: Uint8Array.from(errores),
      // The name the program knew the input by, which its report may name.
      entrada: kEntrada,
      hechos: [...recogidas.keys()],
      // The record file that the program writes starts with "// ", the
      // waypoint file with its header.
      registros: !!hecha && hecha.primeros[0] === 0x2f && hecha.primeros[1] === 0x2f,
      memoria: Memoria(modulo),
    };
    Etapa('entrega');
    mensaje.etapas = etapas;
    postMessage(mensaje);
  }

  onmessage = async ({data}) => {
    try {
      if (data.tipo === 'ayuda') await Ayuda();
      else await Ejecutar(data);
    } catch (error) {
      postMessage({tipo: 'fallo', turno: data.turno, mensaje: String(error),
                   memoria: error instanceof RangeError});
    }
  };
})();
