// Writes the page's land: Natural Earth's land at 1:110 million, from the
// world-atlas package's land-110m.json read with topojson-client, as the
// data of one SVG path in the page's map units (x = longitude, y = minus
// the latitude, both in degrees, to a tenth of a degree). web/tierra.sh
// installs the two packages, pinned, and runs this script:
//
//   node tierra.mjs LAND_110M_JSON OUTPUT
//
// The data is spherical: a ring that crosses the antimeridian jumps from
// 180 to -180 there. Here every ring is unwrapped instead, each longitude
// taken within 180 degrees of the one before it, so that it runs on past
// 180 (the page draws the land three times, 360 degrees apart). The one
// ring around the pole, Antarctica's, then ends 360 degrees from where it
// began: it is closed along the bottom edge, latitude -90.
import fs from 'node:fs';

import {feature} from 'topojson-client';

const [input, output] = process.argv.slice(2);
const topology = JSON.parse(fs.readFileSync(input, 'utf8'));
const land = feature(topology, topology.objects.land);
const geometries = land.features ? land.features.map((f) => f.geometry) : [land.geometry];

// Tenths of a degree.
const kScale = 10;
const Number_ = (tenths) => {
  const text = (tenths / kScale).toFixed(1).replace(/\.0$/, '');
  return text === '-0' ? '0' : text;
};

// One ring as "M x y l dx dy dx dy ... z", in whole tenths, each step
// taken from the rounded points so that no error adds up.
function Ring(ring) {
  const points = [];
  let before = null;
  for (let [x, y] of ring) {
    if (before !== null) {
      while (x - before > 180) x -= 360;
      while (before - x > 180) x += 360;
    }
    before = x;
    points.push([x, -y]);
  }
  const first = points[0];
  const last = points[points.length - 1];
  if (Math.abs(last[0] - first[0]) > 180) points.push([last[0], 90], [first[0], 90]);
  const steps = [];
  for (const [x, y] of points) {
    const p = [Math.round(x * kScale), Math.round(y * kScale)];
    const q = steps[steps.length - 1];
    if (!q || q[0] !== p[0] || q[1] !== p[1]) steps.push(p);
  }
  const [x0, y0] = steps[0];
  const [xn, yn] = steps[steps.length - 1];
  if (steps.length > 1 && x0 === xn && y0 === yn) steps.pop();
  if (steps.length < 3) return '';
  let text = `M${Number_(x0)} ${Number_(y0)}l`;
  for (let i = 1; i < steps.length; ++i) {
    const dx = Number_(steps[i][0] - steps[i - 1][0]);
    const dy = Number_(steps[i][1] - steps[i - 1][1]);
    // A minus sign separates as well as a blank does.
    text += (i > 1 && !dx.startsWith('-') ? ' ' : '') + dx + (dy.startsWith('-') ? '' : ' ') + dy;
  }
  return text + 'z';
}

let path = '';
for (const geometry of geometries) {
  const polygons = geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.coordinates;
  for (const polygon of polygons) for (const ring of polygon) path += Ring(ring);
}
fs.writeFileSync(output, path + '\n');
