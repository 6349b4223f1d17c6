// Screenshots written to test-results/ for a person to look at, each checked
// to show something: a page that failed to paint comes out as one flat colour.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { inflateSync } from 'node:zlib';

// The pixels of an 8-bit, non-interlaced RGB or RGBA PNG (what the browser
// writes) as { width, height, channels, data }.
export function decodePng(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', 'not a PNG file');
  let offset = 8;
  let header;
  const compressed = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.subarray(offset + 4, offset + 8).toString('latin1');
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    offset += 12 + length;
  }
  assert.ok(header, 'the PNG file has no header');
  assert.equal(header.depth, 8, 'only 8-bit PNG files are read');
  assert.equal(header.interlace, 0, 'only non-interlaced PNG files are read');
  const channels = { 2: 3, 6: 4 }[header.colour];
  assert.ok(channels, `PNG colour type ${header.colour} is not read`);
  const raw = inflateSync(Buffer.concat(compressed));
  const stride = header.width * channels;
  const data = Buffer.alloc(stride * header.height);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? data[y * stride + x - channels] : 0;
      const up = y > 0 ? data[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? data[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      data[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  return { width: header.width, height: header.height, channels, data };
}

// How many distinct colours the image has, and the share of its most common one.
export function colourSpread({ width, height, channels, data }) {
  const counts = new Map();
  for (let i = 0; i < width * height; ++i) {
    const key = data.readUIntBE(i * channels, 3);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return { colours: counts.size, commonest: Math.max(...counts.values()) / (width * height) };
}

// Takes the page's screenshot into `file` and checks it is not blank: several
// colours, and no single one covering nearly all of it.
export async function shoot(page, file, options = {}) {
  const bytes = await page.screenshot({ animations: 'disabled', ...options });
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, bytes);
  const image = decodePng(bytes);
  const viewport = page.viewportSize();
  if (viewport && !options.clip && !options.fullPage) assert.deepEqual([image.width, image.height], [viewport.width, viewport.height]);
  const { colours, commonest } = colourSpread(image);
  assert.ok(colours >= 16 && commonest < 0.98, `${file} looks blank: ${colours} colours, the commonest covers ${(commonest * 100).toFixed(1)}%`);
  return image;
}
