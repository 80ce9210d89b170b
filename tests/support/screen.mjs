// The browser test's picture of the screen: the machine's measures read from
// src/nascom_map.h, the font as tools/fontsheet draws it, and the screen a
// dump of video memory must show. The window tests have the same picture in
// C++ (expected_screen in session.h).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Every `constexpr int|unsigned name = value` of nascom_map.h, worked out:
// values are numbers and earlier names joined by + - * / and parentheses.
function readMap() {
  const text = fs.readFileSync(path.join(top, 'src/nascom_map.h'), 'utf8');
  const map = {};
  for (const [, body] of text.matchAll(/^constexpr +(?:int|unsigned) +([a-z_0-9]+ *=[^;]*);/gm)) {
    for (const part of body.split(',')) {
      const [, name, expr] = part.match(/^ *([a-z_0-9]+) *= *(.*?) *$/);
      const value = expr.replace(/\b0[xX][0-9a-fA-F]+\b|\b[a-z_][a-z_0-9]*\b/g, (n) => {
        if (/^0[xX]/.test(n)) return n;
        assert.ok(n in map, `nascom_map.h: ${name} uses ${n} before it is defined`);
        return String(map[n]);
      });
      assert.match(value, /^[0-9a-fA-FxX +*/()-]+$/, `nascom_map.h: cannot work out ${name}`);
      map[name] = Math.trunc(Function(`return (${value});`)());
    }
  }
  return map;
}

export const map = readMap();

// The visible text of video line `line` of a 1024-byte dump.
export function videoLine(dump, line) {
  const start = map.video_line_bytes * line + map.video_first_column;
  return dump.subarray(start, start + map.video_columns).toString('latin1');
}

// The lines as the window shows them, top row first: line 15, then 0-14.
export function screenLines(dump) {
  const lines = [];
  for (let row = 0; row < map.video_lines; row++) lines.push(videoLine(dump, row === 0 ? map.video_top_line : row - 1));
  return lines;
}

// glyphs[g][y][x]: lit or not, cell_width x cell_height, read from the BMP
// that `fontsheetTool` draws of the font (16 x 16 cells, touching).
export function loadFont(fontsheetTool, tmp) {
  const sheet = path.join(tmp, 'font.bmp');
  execFileSync(fontsheetTool, [sheet], { env: { ...process.env, SDL_VIDEODRIVER: 'dummy' } });
  const bmp = fs.readFileSync(sheet);
  const offset = bmp.readUInt32LE(10), width = bmp.readInt32LE(18), height = bmp.readInt32LE(22);
  const bpp = bmp.readUInt16LE(28);
  const w = map.cell_width, h = map.cell_height;
  assert.equal(width, 16 * w, 'font sheet width');
  assert.equal(Math.abs(height), 16 * h, 'font sheet height');
  const stride = Math.ceil((width * bpp) / 32) * 4;
  const green = (x, y) => {
    const row = height > 0 ? height - 1 - y : y;  // a positive height is stored bottom-up
    return bmp[offset + row * stride + x * (bpp / 8) + 1] > 127;
  };
  const glyphs = [];
  for (let g = 0; g < 256; g++) {
    const rows = [];
    for (let y = 0; y < h; y++) {
      const row = [];
      for (let x = 0; x < w; x++) row.push(green((g % 16) * w + x, Math.floor(g / 16) * h + y));
      rows.push(row);
    }
    glyphs.push(rows);
  }
  return glyphs;
}

// The screen_width x screen_height picture that a dump of video memory must
// show, 1 lit and 0 dark, row by row: line 15 on top, then lines 0-14, the
// visible columns, cells touching.
export function expectedScreen(glyphs, dump) {
  const w = map.screen_width, h = map.screen_height;
  const lit = new Uint8Array(w * h);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const row = Math.floor(y / map.cell_height), line = row === 0 ? map.video_top_line : row - 1;
      const glyph = dump[map.video_line_bytes * line + map.video_first_column + Math.floor(x / map.cell_width)];
      lit[y * w + x] = glyphs[glyph][y % map.cell_height][x % map.cell_width] ? 1 : 0;
    }
  return lit;
}
