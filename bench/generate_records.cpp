// Writes a record file of a given number of points for the benchmarks:
// APT, VOR, NDB and INT records with and without their optional fields,
// placeholders, trailers (mostly on INT records), FRQ and RWY lines and
// comments, about 85 bytes a line, CR LF, Windows-1252. The same points and
// seed always give the same bytes.
//
//   corvane_generate_records POINTS SEED OUTPUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/sequence.h"

namespace corvane {

namespace {

// Values for the PAIS field of every point record. Pick chooses among them, so adding, removing or
// reordering entries changes the bytes that a given seed produces.
constexpr std::string_view kCountries[] = {
    "ESPANA", "PORTUGAL",    "FRANCIA",         "ALEMANIA",
    "ITALIA", "MARRUECOS",   "ESTADOS UNIDOS",  "ARGENTINA",
    "MEXICO", "REINO UNIDO", "PA\xCDSES BAJOS", "SUIZA",
};

// Values for NOMBRE1 and for the place in FRQ lines. Where a \x escape comes just before a letter
// that is also a hex digit, the literal is split in two. An escape takes every hex digit that
// follows it and would otherwise swallow that letter.
constexpr std::string_view kPlaces[] = {
    "MADRID",
    "BARCELONA",
    "M\xC1LAGA",
    "SEVILLA",
    "VALENCIA",
    "PALMA DE MALLORCA",
    "SANTIAGO",
    "BILBAO",
    "A CORU\xD1"
    "A",
    "LAS PALMAS",
    "TENERIFE NORTE",
    "ZARAGOZA",
    "LISBOA",
    "OPORTO",
    "PARIS",
    "TOULOUSE",
    "FRANKFURT",
    "ROMA",
    "CASABLANCA",
    "NEW YORK",
    "BUENOS AIRES",
    "CIUDAD DE M\xC9XICO",
    "LONDRES",
    "GINEBRA",
};

// Values for NOMBRE2. The last entry is the placeholder form, so it comes up only when Pick lands
// on that one slot.
constexpr std::string_view kSecondNames[] = {
    "ADOLFO SU\xC1REZ MADRID-BARAJAS",
    "JOSEP TARRADELLAS EL PRAT",
    "COSTA DEL SOL PABLO RUIZ PICASSO",
    "SAN PABLO",
    "MANISES",
    "SON SANT JOAN",
    "ROSAL\xCD"
    "A DE CASTRO LAVACOLLA",
    "LOIOLA",
    "ALVEDRO",
    "GRAN CANARIA GANDO",
    "LOS RODEOS",
    "BASE A\xC9REA DE GETAFE",
    "HUMBERTO DELGADO",
    "FRANCISCO S\xC1"
    "CARNEIRO",
    "CHARLES DE GAULLE",
    "BLAGNAC",
    "LEONARDO DA VINCI FIUMICINO",
    "MOHAMMED V INTERNACIONAL",
    "JOHN F KENNEDY INTERNATIONAL",
    "MINISTRO PISTARINI EZEIZA",
    "BENITO JU\xC1REZ INTERNACIONAL",
    "HEATHROW",
    "COINTRIN",
    "*NOMBRE2*",
};

constexpr std::string_view kLabels[] = {
    "Salida Valencia por el sector norte hacia Castell\xF3n",
    "Entrada norte al \xE1rea terminal de Madrid",
    "Punto de espera de aproximaci\xF3n, nivel m\xEDnimo 60",
    "Aproximaci\xF3n final a la pista 32R de Barajas",
    "Cruce de aerov\xED"
    "as superiores sobre la meseta",
    "Llegada sur por el mar hacia la costa de M\xE1laga",
    "Notificaci\xF3n obligatoria al control de Sevilla",
    "Circuito VFR de entrada por el punto ECHO",
    "Sector oeste del \xE1rea terminal de Barcelona",
};

// Appends `count` characters, each 'A' plus s.Below(26), drawn one after another from the
// sequence.
void AppendLetters(Sequence& s, int count, std::string& out) {
  for (int i = 0; i < count; ++i) out += static_cast<char>('A' + s.Below(26));
}

// Appends `value` with `width` digits, zeros in front.
void AppendPadded(unsigned value, int width, std::string& out) {
  char text[16];
  // %0*u takes the width from the argument before the value, so 7 at width 3 gives 007. A value
  // with more digits than the width is written whole, so 1234 at width 2 gives 1234.
  std::snprintf(text, sizeof text, "%0*u", width, value);
  out += text;
}

// "N 40~28.300" or "S 34~49.350".
void AppendLatitude(Sequence& s, std::string& out) {
  // The hemisphere is drawn first, then degrees, minutes and thousandths. Changing this order
  // changes every later draw for the same seed.
  out += s.Chance(20) ? "S " : "N ";
  AppendPadded(s.Below(90), 2, out);
  out += '~';
  AppendPadded(s.Below(60), 2, out);
  out += '.';
  AppendPadded(s.Below(1000), 3, out);
}

// "W003~33.650" or "E002~04.700".
void AppendLongitude(Sequence& s, std::string& out) {
  out += s.Chance(55) ? "W" : "E";
  AppendPadded(s.Below(180), 3, out);
  out += '~';
  AppendPadded(s.Below(60), 2, out);
  out += '.';
  AppendPadded(s.Below(1000), 3, out);
}

void AppendField(std::string_view value, std::string& out) {
  out += '|';
  out += value;
}

// PAIS, NOMBRE1, NOMBRE2 and the coordinates of APT, VOR and NDB records.
void AppendNamesAndPlace(Sequence& s, std::string& out) {
  AppendField(s.Pick(kCountries), out);
  AppendField(s.Pick(kPlaces), out);
  AppendField(s.Pick(kSecondNames), out);
  out += '|';
  AppendLatitude(s, out);
  out += '|';
  AppendLongitude(s, out);
}

void AppendTrailer(Sequence& s, std::string& out) {
  // The trailer goes at the end of a record: two blanks, // and a separator, then one label.
  out += "  //|";
  out += s.Pick(kLabels);
}

void AppendApt(Sequence& s, std::string& out) {
  out += "ADD|APT|";
  AppendLetters(s, 4, out);
  AppendNamesAndPlace(s, out);
  out += '|';
  // Some APT records carry the placeholder instead of a number. The ILS or VFR field, and after it
  // CAT3, are added only when their draws allow, so a record gets zero, one or two extra fields.
  if (s.Chance(10)) {
    out += "*ALT*";
  } else {
    out += std::to_string(s.Below(4500));
  }
  if (s.Chance(40)) {
    out += s.Chance(50) ? "|ILS" : "|VFR";
    if (s.Chance(50)) out += "|CAT3";
  }
  if (s.Chance(10)) AppendTrailer(s, out);
}

void AppendVor(Sequence& s, std::string& out) {
  out += "ADD|VOR|";
  AppendLetters(s, 3, out);
  AppendNamesAndPlace(s, out);
  out += '|';
  if (s.Chance(10)) {
    out += "*FRECU*";
  } else {
    // The frequency is 108 plus a draw below 10, then two digits in steps of 5, so draws 7 and 3
    // give 115.15.
    out += std::to_string(108 + s.Below(10));
    out += '.';
    AppendPadded(s.Below(20) * 5, 2, out);
  }
  if (s.Chance(50)) {
    out += "|DME";
    if (s.Chance(30)) out += "|H24";
  }
  if (s.Chance(10)) AppendTrailer(s, out);
}

void AppendNdb(Sequence& s, std::string& out) {
  out += "ADD|NDB|";
  AppendLetters(s, 2 + s.Below(2), out);
  AppendNamesAndPlace(s, out);
  out += '|';
  out += std::to_string(190 + s.Below(1560));
  if (s.Chance(30)) out += "|LOM";
  if (s.Chance(10)) AppendTrailer(s, out);
}

void AppendInt(Sequence& s, std::string& out) {
  out += "ADD|INT|";
  AppendLetters(s, 5, out);
  AppendField(s.Pick(kCountries), out);
  out += '|';
  AppendLatitude(s, out);
  out += '|';
  AppendLongitude(s, out);
  // INT records have no name fields, only PAIS and the coordinates, and take the trailer on
  // Chance(90) against Chance(10) for the other kinds.
  if (s.Chance(90)) AppendTrailer(s, out);
}

void AppendFrq(Sequence& s, std::string& out) {
  constexpr std::string_view kServices[] = {"TWR", "GND", "APP", "ATIS"};
  out += "ADD|FRQ|";
  AppendLetters(s, 4, out);
  AppendField(s.Pick(kServices), out);
  out += '|';
  out += std::to_string(118 + s.Below(19));
  out += '.';
  // The decimal part steps by 25 and is padded to three digits, so draws 2 and 6 give 120.150.
  AppendPadded(s.Below(40) * 25, 3, out);
  AppendField(s.Pick(kPlaces), out);
  out += " CONTROL";
}

void AppendRwy(Sequence& s, std::string& out) {
  // The second runway end is the first plus 18, so a heading of 9 gives 09 and 27.
  unsigned heading = 1 + s.Below(18);
  out += "ADD|RWY|";
  AppendLetters(s, 4, out);
  out += '|';
  AppendPadded(heading, 2, out);
  out += '|';
  AppendPadded(heading + 18, 2, out);
  out += '|';
  out += std::to_string(1200 + s.Below(3000));
  out += s.Chance(80) ? "|45|ASFALTO|ILS CAT I" : "|30|HORMIGON|VISUAL";
}

void AppendComment(Sequence& s, std::string& out) {
  out += "// --- ";
  out += s.Pick(kCountries);
  out += ": aeropuertos, radioayudas e intersecciones ---";
}

// Writes POINTS points from SEED to OUTPUT; the exit status.
int GenerateRecords(int argc, char** argv) {
  // Anything other than exactly three arguments writes the usage line and returns 2 without
  // creating a file.
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s POINTS SEED OUTPUT\n", argv[0]);
    return 2;
  }
  const unsigned long long points = std::strtoull(argv[1], nullptr, 10);
  Sequence s(std::strtoull(argv[2], nullptr, 10));
  // Binary mode writes the CR LF that each line carries as it is, with no newline translation.
  std::FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  std::string line;
  // `written` counts only APT, VOR, NDB and INT lines. The FRQ, RWY and comment lines among them
  // are extra, so the file holds more lines than POINTS.
  for (unsigned long long written = 0; written < points;) {
    line.clear();
    // Of the values 0 to 99: below 18 gives APT, 18 to 29 VOR, 30 to 39 NDB, 40 to 81 INT, 82 to
    // 89 FRQ, 90 to 95 RWY, and 96 and up a comment line.
    unsigned pick = s.Below(100);
    bool point = true;
    if (pick < 18) {
      AppendApt(s, line);
    } else if (pick < 30) {
      AppendVor(s, line);
    } else if (pick < 40) {
      AppendNdb(s, line);
    } else if (pick < 82) {
      AppendInt(s, line);
    } else {
      point = false;
      if (pick < 90) {
        AppendFrq(s, line);
      } else if (pick < 96) {
        AppendRwy(s, line);
      } else {
        AppendComment(s, line);
      }
    }
    if (point) ++written;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
  }
  // fclose flushes whatever is still buffered, so a write that fails at that point shows up here
  // and gives exit status 1.
  if (std::fclose(file) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) { return corvane::GenerateRecords(argc, argv); }
