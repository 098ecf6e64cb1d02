// The map's worker: reads the points of a file that the program has
// written, once the conversion is over, for the page's map (pagina.js,
// Dibujar). It runs apart from the program's worker (trabajador.js), and
// the page ends it when its map is drawn or a newer conversion comes: what
// it reads (the whole output again, a slice at a time) never weighs on the
// program's worker, whose next run would otherwise collect it.
//
// Only what the program writes, in the one form it writes it, is read; it
// is read for the map alone, and nothing read here goes back into any
// file:
// - a waypoint file: every line after the four header lines is a
//   waypoint; its name is field 2, its latitude and longitude are fields 3
//   and 4, in decimal degrees ("40.471667", "-3.560833"), and its kind is
//   the kind mark ("|A*|", "|V*|", "|N*|" or "|I*|") of its description,
//   field 11 (looked for from there to the line's end: a "," inside a
//   value moves the description on);
// - a record file: every line that begins "ADD|APT|", "ADD|VOR|",
//   "ADD|NDB|" or "ADD|INT|" is a record, of that kind, named by field 3;
//   its position is the first pair of fields in the program's written
//   form, "|N 40~28.300|W003~33.650" (hemisphere, whole degrees, "~",
//   minutes with three decimals), degrees plus minutes over sixty.
// A point whose position is not there, or is off the globe (a latitude
// beyond 90 degrees, a longitude beyond 180), is counted, not drawn.
//
// Message from the page:
//   {turno, fichero, registros}   the points of `fichero` (a Blob), the
//                                 output of the conversion `turno`, a
//                                 record file when `registros`
// Message to the page: {tipo: 'mapa', turno, ...} (see Mapa).
'use strict';

(() => {
  // At most this many points go to the page: a sample, chosen evenly at
  // random (the same for the same file), when there are more.
  const kMuestra = 2000;

  // The file is read in slices of this size.
  const kTrozo = 4 * 1048576;

  // The kinds, in the order of their classes 0 to 3: the mark's letter
  // (as a byte) and the record's.
  const kClases = [65, 86, 78, 73];
  const kRegistros = ['APT', 'VOR', 'NDB', 'INT'];
  const kTexto = new TextDecoder('windows-1252');

  // Bytes of the text, as numbers.
  const kComa = 44, kBarra = 124, kEstrella = 42, kTilde = 126, kPunto = 46,
        kMenos = 45, kBlanco = 32, kRetorno = 13, kFin = 10;
  const Cifra = (b) => b >= 48 && b <= 57;

  // "-12.345678" from bytes[a, b): its value, or NaN for any other text.
  function Decimal(bytes, a, b) {
    let i = a;
    const negativo = bytes[i] === kMenos;
    if (negativo) ++i;
    let valor = 0, escala = 1, cifras = 0, punto = false;
    for (; i < b; ++i) {
      const c = bytes[i];
      if (Cifra(c)) {
        valor = valor * 10 + (c - 48);
        if (punto) escala *= 10;
        ++cifras;
      } else if (c === kPunto && !punto) {
        punto = true;
      } else {
        return NaN;
      }
    }
    if (!cifras) return NaN;
    return (negativo ? -valor : valor) / escala;
  }

  // The points of one file, fed a piece at a time.
  class Puntos {
    constructor(registros) {
      this.registros = registros;
      this.lineas = 0;     // lines seen
      this.puntos = 0;     // points read (waypoints, or records)
      this.dibujables = 0;  // of which on the globe
      this.resto = null;   // the unfinished line of the piece before
      this.comas = new Int32Array(10);  // where a line's first commas are
      this.valor = this.inicio = this.fin = 0;  // what Dmm found
      this.azar = 0x2545F491;  // the sample's random state
      this.lon = new Float64Array(kMuestra);
      this.lat = new Float64Array(kMuestra);
      this.clase = new Uint8Array(kMuestra);
      this.nombres = [];
      this.posiciones = [];  // the position as the file writes it
      // The extent: the least and greatest longitude in each degree of
      // longitude (from -180), and the least and greatest latitude.
      this.oeste = new Float64Array(360).fill(Infinity);
      this.este = new Float64Array(360).fill(-Infinity);
      this.sur = Infinity;
      this.norte = -Infinity;
    }

    // A random number in [0, 1) (xorshift32).
    Azar() {
      let x = this.azar;
      x ^= x << 13;
      x ^= x >>> 17;
      x ^= x << 5;
      this.azar = x >>> 0;
      return this.azar / 4294967296;
    }

    // The bytes are looked at one by one in plain loops: a call of the
    // typed array's indexOf for every field cost ten times as much.
    Trozo(bytes) {
      if (this.resto) {
        const junto = new Uint8Array(this.resto.length + bytes.length);
        junto.set(this.resto);
        junto.set(bytes, this.resto.length);
        bytes = junto;
        this.resto = null;
      }
      let a = 0;
      for (let i; (i = bytes.indexOf(kFin, a)) >= 0; a = i + 1) {
        this.Linea(bytes, a, i > a && bytes[i - 1] === kRetorno ? i - 1 : i);
      }
      if (a < bytes.length) this.resto = bytes.slice(a);
    }

    Terminar() {
      if (this.resto) {
        const bytes = this.resto;
        this.resto = null;
        this.Linea(bytes, 0, bytes.length);
      }
    }

    Linea(bytes, a, b) {
      ++this.lineas;
      if (this.registros) this.Registro(bytes, a, b);
      else if (this.lineas > 4) this.Waypoint(bytes, a, b);
    }

    // A waypoint line, bytes[a, b).
    Waypoint(bytes, a, b) {
      ++this.puntos;
      const comas = this.comas;
      let n = 0;
      for (let i = a; i < b && n < 10; ++i) if (bytes[i] === kComa) comas[n++] = i;
      if (n < 4) return;
      let clase = -1;
      if (n === 10) {
        for (let i = comas[9] + 2; i + 1 < b; ++i) {
          if (bytes[i] === kEstrella && bytes[i - 2] === kBarra && bytes[i + 1] === kBarra) {
            clase = kClases.indexOf(bytes[i - 1]);
            if (clase >= 0) break;
          }
        }
      }
      const k = this.Punto(Decimal(bytes, comas[2] + 1, comas[3]),
                           Decimal(bytes, comas[1] + 1, comas[2]), clase);
      if (k < 0) return;
      this.nombres[k] = kTexto.decode(bytes.subarray(comas[0] + 1, comas[1]));
      this.posiciones[k] =
          kTexto.decode(bytes.subarray(comas[1] + 1, comas[3])).replace(',', ', ');
    }

    // A line of a record file, bytes[a, b).
    Registro(bytes, a, b) {
      if (b - a < 8 || bytes[a] !== 65 || bytes[a + 1] !== 68 || bytes[a + 2] !== 68 ||
          bytes[a + 3] !== kBarra || bytes[a + 7] !== kBarra) {
        return;
      }
      const clase = kRegistros.indexOf(
          String.fromCharCode(bytes[a + 4], bytes[a + 5], bytes[a + 6]));
      if (clase < 0) return;
      ++this.puntos;
      // The first "~" that stands in a latitude followed by a longitude.
      for (let tilde = a + 8; tilde < b; ++tilde) {
        if (bytes[tilde] !== kTilde || !this.Dmm(bytes, tilde, b, true)) continue;
        const lat = this.valor, inicio = this.inicio, fin = this.fin;
        if (fin >= b || bytes[fin] !== kBarra) continue;
        let otra = fin + 1;
        while (otra < b && (Cifra(bytes[otra]) || bytes[otra] === 69 || bytes[otra] === 87)) ++otra;
        if (otra >= b || bytes[otra] !== kTilde || !this.Dmm(bytes, otra, b, false) ||
            this.inicio !== fin ||
            (this.fin < b && bytes[this.fin] !== kBarra && bytes[this.fin] !== kBlanco)) {
          continue;
        }
        const k = this.Punto(this.valor, lat, clase);
        if (k < 0) return;
        let nombre = a + 8;
        while (nombre < b && bytes[nombre] !== kBarra) ++nombre;
        this.nombres[k] = kTexto.decode(bytes.subarray(a + 8, nombre));
        this.posiciones[k] = kTexto.decode(bytes.subarray(inicio + 1, fin)) + ' ' +
            kTexto.decode(bytes.subarray(fin + 1, this.fin));
        return;
      }
    }

    // The coordinate around the "~" at `tilde` in a line that ends at b:
    // "|", the hemisphere letter ("N" or "S" for a `latitud`, "E" or "W"
    // for a longitude), a blank for a latitude, whole degrees, "~" and
    // minutes "dd.ddd". When it is there, sets this.valor to its value,
    // this.inicio to where its "|" is and this.fin to the byte after it.
    Dmm(bytes, tilde, b, latitud) {
      let i = tilde - 1;
      let grados = 0, escala = 1;
      for (; i >= 0 && Cifra(bytes[i]); --i) {
        grados += (bytes[i] - 48) * escala;
        escala *= 10;
      }
      if (escala === 1) return false;
      if (latitud && bytes[i--] !== kBlanco) return false;
      const letra = bytes[i--];
      const negativo = latitud ? letra === 83 : letra === 87;
      if (!negativo && letra !== (latitud ? 78 : 69)) return false;
      if (i < 0 || bytes[i] !== kBarra) return false;
      const m = tilde + 1;
      if (m + 6 > b || !Cifra(bytes[m]) || !Cifra(bytes[m + 1]) || bytes[m + 2] !== kPunto ||
          !Cifra(bytes[m + 3]) || !Cifra(bytes[m + 4]) || !Cifra(bytes[m + 5])) {
        return false;
      }
      const minutos = (bytes[m] - 48) * 10 + (bytes[m + 1] - 48) +
          ((bytes[m + 3] - 48) * 100 + (bytes[m + 4] - 48) * 10 + (bytes[m + 5] - 48)) / 1000;
      const valor = grados + minutos / 60;
      this.valor = negativo ? -valor : valor;
      this.inicio = i;
      this.fin = m + 6;
      return true;
    }

    // A point read: counted, and taken by the sample or not. Gives the
    // place in the sample that it takes, whose name and written position
    // the caller then sets, or -1.
    Punto(lon, lat, clase) {
      if (!(Math.abs(lat) <= 90 && Math.abs(lon) <= 180)) return -1;
      const n = this.dibujables++;
      const grado = Math.min(359, Math.floor(lon + 180));
      if (lon < this.oeste[grado]) this.oeste[grado] = lon;
      if (lon > this.este[grado]) this.este[grado] = lon;
      if (lat < this.sur) this.sur = lat;
      if (lat > this.norte) this.norte = lat;
      const k = n < kMuestra ? n : Math.floor(this.Azar() * (n + 1));
      if (k >= kMuestra) return -1;
      this.lon[k] = lon;
      this.lat[k] = lat;
      this.clase[k] = clase < 0 ? 255 : clase;
      return k;
    }
  }

  // Reads the points of `fichero`, the output of the conversion `turno`,
  // and tells the page:
  //   {tipo: 'mapa', turno, puntos, dibujables, muestra: {lon, lat, clase,
  //    nombres, posiciones}, oeste, este, sur, norte}
  // puntos counts the file's points, dibujables those on the globe, of
  // which the sample holds at most kMuestra (clase: 0 APT, 1 VOR, 2 NDB,
  // 3 INT, 255 none); oeste[g] and este[g] are the least and greatest
  // longitude in the degree g - 180 (Infinity and -Infinity when none).
  async function Mapa({turno, fichero, registros}) {
    const puntos = new Puntos(registros);
    for (let a = 0; a < fichero.size; a += kTrozo) {
      puntos.Trozo(new Uint8Array(await fichero.slice(a, a + kTrozo).arrayBuffer()));
    }
    puntos.Terminar();
    const n = Math.min(puntos.dibujables, kMuestra);
    postMessage({
      tipo: 'mapa',
      turno,
      puntos: puntos.puntos,
      dibujables: puntos.dibujables,
      muestra: {
        lon: puntos.lon.slice(0, n),
        lat: puntos.lat.slice(0, n),
        clase: puntos.clase.slice(0, n),
        nombres: puntos.nombres,
        posiciones: puntos.posiciones,
      },
      oeste: puntos.oeste,
      este: puntos.este,
      sur: puntos.sur,
      norte: puntos.norte,
    });
  }

  onmessage = ({data}) => Mapa(data);
})();
