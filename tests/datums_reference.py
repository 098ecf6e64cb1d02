#!/usr/bin/env python3
"""WGS 84 positions of the points in MoveToWgs84's table (datums_test.cpp).

Written apart from general/datums.cpp, from the standard Molodensky formulas
as DMA/NIMA TR 8350.2 writes them (the shifts in arc-seconds, height 0), with
each datum's values read straight from the datum data file. Run once; its
output was pasted into the test's table.

    python3 tests/datums_reference.py [path/to/datums.tsv]
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TSV = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    HERE, "..", "data", "datums.tsv")

rows = {}
aliases = {}
for line in open(TSV, encoding="ascii"):
    if line.startswith("#") or line.startswith("kind\t"):
        continue
    f = line.rstrip("\n").split("\t")
    if f[0] == "datum":
        rows[f[1]] = tuple(float(x) for x in f[3:8])
    else:
        aliases[f[1]] = f[8]

A84, F84 = 6378137.0, 1 / 298.257223563
SIN1 = math.sin(math.pi / (180 * 3600))  # sin 1"


def to_wgs84(name, lat, lon):
    a, inv_f, dx, dy, dz = rows[aliases.get(name, name)]
    f = 1 / inv_f
    e2 = f * (2 - f)
    b = a * (1 - f)
    da, df = A84 - a, F84 - f
    p, l = math.radians(lat), math.radians(lon)
    rn = a / math.sqrt(1 - e2 * math.sin(p) ** 2)
    rm = a * (1 - e2) / (1 - e2 * math.sin(p) ** 2) ** 1.5
    dp = (-dx * math.sin(p) * math.cos(l) - dy * math.sin(p) * math.sin(l)
          + dz * math.cos(p) + da * (rn * e2 * math.sin(p) * math.cos(p)) / a
          + df * (rm * (a / b) + rn * (b / a)) * math.sin(p) * math.cos(p)
          ) / (rm * SIN1)
    dl = (-dx * math.sin(l) + dy * math.cos(l)) / (rn * math.cos(p) * SIN1)
    return lat + dp / 3600, lon + dl / 3600


POINTS = [
    ("European 1950", 40.471667, -3.560833),
    ("European 1950", 48.8583, 2.2945),
    ("European 1950", 37.9715, 23.7257),
    ("European 1950 (Spain and Portugal)", 38.7813, -9.1359),
    ("European 1950 (Spain and Portugal)", 41.2974, 2.0833),
    ("Ord Srvy Grt Britn", 51.4775, -0.461389),
    ("Ord Srvy Grt Britn", 55.95, -3.3725),
    ("Pulkovo 1942", 55.972642, 37.414589),
    ("Pulkovo 1942", 59.800292, 30.262503),
    ("NAD27 CONUS", 40.639751, -73.778925),
    ("NAD27 CONUS", 33.942536, -118.408075),
    ("S. Am. 1969 mean", -23.435556, -46.473056),
    ("Australia Geo 1984", -33.946111, 151.177222),
]

for name, lat, lon in POINTS:
    wlat, wlon = to_wgs84(name, lat, lon)
    print(f'{{"{name}", {lat}, {lon}, {wlat:.9f}, {wlon:.9f}}},')


# Points whose move crosses the antimeridian or a pole: the longitude comes
# round the other side, the latitude is held at the pole, and within a
# millionth of a degree of a pole the longitude is kept.
EDGE_POINTS = [
    ("European 1950", 40, 179.999795),
    ("European 1950", -33.5, -179.9999),
    ("Tokyo mean", 35, 179.9999),
    ("Tokyo mean", 35, -179.999),
    ("European 1950", 89.999999, 10),
    ("European 1950", 89.9999999, -170.5),
    ("European 1950", -89.999999, 45),
    ("Tokyo mean", -89.999999, -180),
]

print()
for name, lat, lon in EDGE_POINTS:
    wlat, wlon = to_wgs84(name, lat, lon)
    if abs(lat) >= 89.999999:
        wlon = lon
    wlat = max(-90.0, min(90.0, wlat))
    if abs(wlon) > 180:
        wlon = math.remainder(wlon, 360)
    print(f'{{"{name}", {lat}, {lon}, {wlat:.9f}, {wlon:.9f}}},')
