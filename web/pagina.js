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
  const marco = document.getElementById('marco');
  const mapa = document.getElementById('mapa');
  const marcas = document.getElementById('puntos');
  const nota = document.getElementById('mapa-nota');
  const informe = document.getElementById('informe');
  const informeLineas = document.getElementById('informe-lineas');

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

  // The map's worker's script (puntos.js), likewise.
  const kCodigoPuntos = URL.createObjectURL(new Blob(
      [document.getElementById('puntos-trabajador').textContent],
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
    salida.classList.remove('secundario');
    consola.textContent = '';
    OcultarMapa();
    MostrarInforme([]);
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
    // What the program says on its standard error: what it did not convert
    // as written, or why it did not convert; the input is named as the user
    // knows it, not by the program's own name for its copy.
    MostrarInforme(Texto(r.errores || new Uint8Array())
                       .split('\n')
                       .filter((linea) => linea.length > 0)
                       .map((linea) => r.entrada ?
                                linea.split(r.entrada).join(nombre) : linea)
                       .map(EnPalabrasDeLaPagina));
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
    const informado = [...informeLineas.children].map((li) => li.textContent);
    if (informado.some((linea) => kNingunPunto.test(linea))) {
      // A file was written, but it holds no point: the page says so, with
      // the report's reason, and the file is only a secondary link.
      const razones = informado.filter((linea) => !kNingunPunto.test(linea));
      estado.textContent = 'Ningún punto convertido: ' +
          (razones.length ? razones.join('; ') :
                            'el fichero no tiene puntos que convertir') + '.';
      salida.classList.add('secundario');
      salida.textContent = 'Descargar ' + nombreSalida + ' (sin puntos)';
      return;
    }
    estado.textContent = texto + '. Hecho en ' + Segundos(ms) + '.';
    PedirMapa(r.salida, r.registros);
  }

  // --- The report -------------------------------------------------------

  // The report's line for a run that wrote a file without points.
  const kNingunPunto = /^Ning[uú]n punto convertido/;

  // The kind list, as the page names it and offers its choices (written
  // from the console's kind table when the page is put together): "la
  // lista «Tipo para los puntos sin marca» (Aeropuerto, Vor, NDB o Int)".
  function ListaDeTipos() {
    const etiqueta = tipo.closest('label').firstChild.textContent.trim();
    const nombres = [...tipo.options].filter((o) => o.value).map((o) => o.textContent);
    return 'la lista «' + etiqueta + '» (' + nombres.slice(0, -1).join(', ') +
        ' o ' + nombres[nombres.length - 1] + ')';
  }

  // A report line in the page's words: the console's kind letter is the
  // page's kind list.
  function EnPalabrasDeLaPagina(linea) {
    return linea
        .replace(/falta la letra de tipo \([^)]*\)$/,
                 'elija un tipo en ' + ListaDeTipos())
        .replace(/letra de tipo ("[^"]*") desconocida \(vale [^)]*\)$/,
                 'tipo $1 desconocido: elija uno de ' + ListaDeTipos());
  }

  // Shows `lineas` (strings) beside the map, one a line; with none, the
  // report is hidden.
  function MostrarInforme(lineas) {
    informeLineas.replaceChildren(...lineas.map((linea) => {
      const elemento = document.createElement('li');
      elemento.textContent = linea;
      return elemento;
    }));
    informe.hidden = lineas.length === 0;
  }

  // --- The map ----------------------------------------------------------
  //
  // The points of the file that the program wrote, on the land. A worker
  // of its own reads them from that file once the conversion is over
  // (puntos.js), and is ended once it has answered, or when a newer
  // conversion comes: the page draws what it is given, at most a sample of
  // 2,000.
  //
  // The projection is equirectangular, in the map's units, degrees: a
  // point of longitude lon and latitude lat is at
  //   x = oeste + ((lon - oeste) mod 360),  y = -lat,
  // its longitude brought into the window [oeste, oeste + 360), which the
  // map keeps in mapa.dataset.oeste: the window is chosen around the
  // points, so that points on both sides of the antimeridian lie side by
  // side. The svg's viewBox "vx vy vw vh" (always two to one, like the
  // svg's box) is what shows: a map point (x, y) is on the screen at
  //   left + (x - vx) * width / vw,  top + (y - vy) * height / vh
  // of the svg's box. The land is drawn three times, 360 degrees apart.

  const kTipos = ['apt', 'vor', 'ndb', 'int'];
  const kSvg = 'http://www.w3.org/2000/svg';

  // The view: the map units shown, [x, y, ancho]; its height is half its
  // width. `encuadre` is the view that shows the points.
  let vista = [-180, -90, 360];
  let encuadre = vista;
  let oeste = -180;
  let pedido = 0;  // when the map was asked for
  let lector = null;  // the map's worker, while it reads

  function Proyectar(lon, lat) {
    const x = lon >= oeste && lon < oeste + 360 ? lon : oeste + (((lon - oeste) % 360) + 360) % 360;
    return [x, -lat];
  }

  // Shows the view [x, y, ancho], held within the window, which holds
  // every point and the whole world, and the poles.
  function Ver([x, y, ancho]) {
    ancho = Math.min(360, Math.max(0.02, ancho));
    const alto = ancho / 2;
    x = Math.min(oeste + 360 - ancho, Math.max(oeste, x));
    y = Math.min(90 - alto, Math.max(-90, y));
    vista = [x, y, ancho];
    mapa.setAttribute('viewBox', `${x} ${y} ${ancho} ${alto}`);
    Costa();
  }

  // The coast's width on the screen, in pixels, at every zoom: its width
  // in map units is this divided by the view's scale.
  const kCosta = 0.8;
  const tierra = mapa.querySelector('.tierra');
  function Costa() {
    const pixeles = mapa.getBoundingClientRect().width;
    if (pixeles > 0) tierra.style.strokeWidth = String(kCosta * vista[2] / pixeles);
  }
  window.addEventListener('resize', Costa);

  // Zooms by `factor` (above 1: closer) about the view's centre.
  function Acercar(factor) {
    const [x, y, ancho] = vista;
    const nuevo = Math.min(360, Math.max(0.02, ancho / factor));
    Ver([x + (ancho - nuevo) / 2, y + (ancho - nuevo) / 4, nuevo]);
  }

  function Lector() {
    if (lector) lector.terminate();
    lector = null;
  }

  function OcultarMapa() {
    Lector();
    marco.hidden = true;
    marcas.replaceChildren();
    delete mapa.dataset.estado;
  }

  function PedirMapa(fichero, registros) {
    Lector();
    marcas.replaceChildren();
    oeste = -180;
    Ver([-180, -90, 360]);
    nota.textContent = 'Preparando el mapa…';
    mapa.dataset.estado = 'preparando';
    marco.hidden = false;
    pedido = performance.now();
    lector = new Worker(kCodigoPuntos);
    lector.onmessage = ({data}) => {
      Lector();
      if (data.turno === turno) Dibujar(data);
    };
    lector.onerror = (e) => {
      e.preventDefault();
      console.error(e.message);
      Lector();
      nota.textContent = 'No se ha podido dibujar el mapa (' + e.message + ').';
      mapa.dataset.estado = 'fallo';
    };
    lector.postMessage({turno, fichero, registros});
  }

  // The window and the view that show the points whose least and greatest
  // longitude in each degree are oeste[g] and este[g]: the window leaves
  // out the widest stretch of longitudes without points; the view is their
  // box with a margin, centred on them, however wide they are spread (the
  // buttons zoom about its centre).
  function Encuadrar({oeste: menor, este: mayor, sur, norte}) {
    const grados = [];
    for (let g = 0; g < 360; ++g) if (mayor[g] >= menor[g]) grados.push(g);
    if (!grados.length) return {ventana: -180, vista: [-180, -90, 360]};
    let hueco = -1, despues = 0;
    for (let i = 0; i < grados.length; ++i) {
      const antes = grados[(i + grados.length - 1) % grados.length];
      const vacio = (grados[i] - antes + 359) % 360;
      if (vacio > hueco) [hueco, despues] = [vacio, i];
    }
    const primero = menor[grados[despues]];
    let ultimo = mayor[grados[(despues + grados.length - 1) % grados.length]];
    if (ultimo < primero) ultimo += 360;
    const largo = ultimo - primero;
    const margen = 0.1 * Math.max(largo, 2 * (norte - sur)) + 0.5;
    const ancho = Math.min(360, Math.max(largo + 2 * margen, 2 * (norte - sur + 2 * margen)));
    return {
      ventana: primero - (360 - largo) / 2,
      vista: [(primero + ultimo - ancho) / 2, -(sur + norte) / 2 - ancho / 4, ancho],
    };
  }

  // The marks go in this many at a time, each group in a task of its own,
  // so that a whole sample does not hold the page's thread.
  const kGrupo = 250;

  // Draws the points that the worker sends (trabajador.js, Mapa), unless
  // another conversion comes first.
  async function Dibujar(datos) {
    const propio = turno;
    const {puntos, dibujables, muestra} = datos;
    const encuadrado = Encuadrar(datos);
    oeste = encuadrado.ventana;
    mapa.dataset.oeste = String(oeste);
    encuadre = encuadrado.vista;
    Ver(encuadre);
    for (let desde = 0; desde < muestra.lon.length; desde += kGrupo) {
      if (desde) {
        await new Promise((hecho) => setTimeout(hecho));
        if (turno !== propio) return;
      }
      const fragmento = document.createDocumentFragment();
      for (let i = desde; i < Math.min(desde + kGrupo, muestra.lon.length); ++i) {
        const [x, y] = Proyectar(muestra.lon[i], muestra.lat[i]);
        const tipo = kTipos[muestra.clase[i]];
        const marca = document.createElementNS(kSvg, 'path');
        marca.setAttribute('class', tipo ? 'punto ' + tipo : 'punto');
        marca.setAttribute('d', `M${x} ${y}h0`);
        const titulo = document.createElementNS(kSvg, 'title');
        titulo.textContent = muestra.nombres[i] + (tipo ? ' (' + tipo.toUpperCase() + ')' : '') +
            ': ' + muestra.posiciones[i];
        marca.append(titulo);
        fragmento.append(marca);
      }
      marcas.append(fragmento);
    }
    const Puntos = (n) => Miles(n) + (n === 1 ? ' punto' : ' puntos');
    let texto = !puntos ? 'El fichero escrito no tiene puntos.' :
        muestra.lon.length < dibujables ?
        'Se dibujan ' + Miles(muestra.lon.length) + ' de los ' + Puntos(dibujables) +
            ', elegidos al azar: con más, el mapa no se podría usar.' :
        Puntos(dibujables) + ' en el mapa.';
    if (puntos > dibujables) {
      texto += ' ' + (puntos - dibujables === 1 ? 'Uno no tiene' :
                      Miles(puntos - dibujables) + ' no tienen') +
          ' una posición en el globo y no se dibuja' + (puntos - dibujables === 1 ? '' : 'n') + '.';
    }
    nota.textContent = texto;
    mapa.dataset.ms = (performance.now() - pedido).toFixed(1);
    mapa.dataset.estado = 'listo';
  }

  // The lines of latitude and longitude every 30 degrees, three worlds wide.
  {
    let reticula = '';
    for (let x = -540; x <= 540; x += 30) reticula += `M${x} -90V90`;
    for (let y = -60; y <= 60; y += 30) reticula += `M-540 ${y}H540`;
    document.getElementById('reticula').setAttribute('d', reticula);
  }

  // Zoom with the wheel or the buttons, about the view's centre; drag to
  // move.
  mapa.addEventListener('wheel', (e) => {
    e.preventDefault();
    Acercar(Math.exp(-e.deltaY * 0.002));
  }, {passive: false});
  let arrastre = null;
  mapa.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    mapa.setPointerCapture(e.pointerId);
    mapa.classList.add('arrastrando');
    arrastre = {x: e.clientX, y: e.clientY, vista};
  });
  mapa.addEventListener('pointermove', (e) => {
    if (!arrastre) return;
    const [x, y, ancho] = arrastre.vista;
    const escala = ancho / mapa.getBoundingClientRect().width;
    Ver([x - (e.clientX - arrastre.x) * escala, y - (e.clientY - arrastre.y) * escala, ancho]);
  });
  const Soltar = () => {
    arrastre = null;
    mapa.classList.remove('arrastrando');
  };
  mapa.addEventListener('pointerup', Soltar);
  mapa.addEventListener('pointercancel', Soltar);
  document.getElementById('acercar').addEventListener('click', () => Acercar(2));
  document.getElementById('alejar').addEventListener('click', () => Acercar(0.5));
  document.getElementById('encuadrar').addEventListener('click', () => Ver(encuadre));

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
