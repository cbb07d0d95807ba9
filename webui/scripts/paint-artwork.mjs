// Paints the editor's raster artwork in headless Chromium and writes it into src/assets.
//
//   node scripts/paint-artwork.mjs [--preview DIR]
//
// Everything is driven by a seeded PRNG, so a rerun reproduces the committed files
// byte for byte on the same Chromium build (the encoder is Chromium's, not ours).
// --preview also writes downscaled PNG screenshots, which is how the pictures get judged.

import { chromium } from 'playwright-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const assets = path.resolve(here, '../src/assets');
const previewArg = process.argv.indexOf('--preview');
const previewDir = previewArg > 0 ? path.resolve(process.argv[previewArg + 1] ?? '/tmp') : null;

const BACKDROP = { width: 2000, height: 1588, seed: 0x5e1a0d, scale: 2 };
// the big card covers this rectangle (design units); the paint underneath is kept quiet
const CARD = { x0: 35, y0: 71, x1: 966, y1: 453 };
const BACKDROP_BUDGET = { min: 80_000, max: 200_000 };
const SANDPAPER = { size: 256, seed: 0x9a17, budget: 40_000 };

// ---------------------------------------------------------------------------
// Runs inside the page. Kept free of closures over Node scope on purpose.
function installLib() {
  const lib = {};
  lib.rng = (seed) => {
    let a = seed >>> 0;
    return () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  };
  // gradient noise over a seeded permutation; `period` makes it tile (used by the grain tile)
  lib.noise2 = (rand, period = 256) => {
    const p = new Uint8Array(512);
    const perm = Array.from({ length: 256 }, (_, i) => i);
    for (let i = 255; i > 0; i--) {
      const j = Math.floor(rand() * (i + 1));
      [perm[i], perm[j]] = [perm[j], perm[i]];
    }
    for (let i = 0; i < 512; i++) p[i] = perm[i & 255];
    const gx = new Float32Array(256), gy = new Float32Array(256);
    for (let i = 0; i < 256; i++) {
      const a = rand() * Math.PI * 2;
      gx[i] = Math.cos(a);
      gy[i] = Math.sin(a);
    }
    const fade = (t) => t * t * t * (t * (t * 6 - 15) + 10);
    return (x, y) => {
      const xf = Math.floor(x), yf = Math.floor(y);
      const X0 = ((xf % period) + period) % period, Y0 = ((yf % period) + period) % period;
      const X1 = (X0 + 1) % period, Y1 = (Y0 + 1) % period;
      const dx = x - xf, dy = y - yf;
      const h = (i, j) => p[p[i & 255] + (j & 255)];
      const g = (hh, ox, oy) => gx[hh] * ox + gy[hh] * oy;
      const n00 = g(h(X0, Y0), dx, dy), n10 = g(h(X1, Y0), dx - 1, dy);
      const n01 = g(h(X0, Y1), dx, dy - 1), n11 = g(h(X1, Y1), dx - 1, dy - 1);
      const u = fade(dx), v = fade(dy);
      return (n00 + u * (n10 - n00) + v * (n01 - n00 + u * (n11 - n01 - n10 + n00))) * 1.41;
    };
  };
  lib.fbm = (n, x, y, oct, gain = 0.5) => {
    let s = 0, a = 1, norm = 0;
    for (let o = 0; o < oct; o++) {
      s += a * n(x, y);
      norm += a;
      x = x * 2.03 + 17.1;
      y = y * 2.03 - 9.7;
      a *= gain;
    }
    return s / norm;
  };
  lib.smooth = (e0, e1, x) => {
    const t = Math.min(1, Math.max(0, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
  };
  window.lib = lib;
}

function paintBackdrop({ width: W, height: H, seed, scale, card }) {
  const { rng, noise2, fbm, smooth } = window.lib;
  const rand = rng(seed);
  const nA = noise2(rand), nB = noise2(rand), nC = noise2(rand), nFlow = noise2(rand);
  const canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext('2d');

  // Card rectangle in pixels. `calm` rises from 0 well outside it to 1 deep inside, over a
  // wide soft margin, so the strokes that do show around its edges still read as one painting.
  const cx0 = card.x0 * scale, cy0 = card.y0 * scale, cx1 = card.x1 * scale, cy1 = card.y1 * scale;
  const calm = (x, y) => {
    const dx = Math.max(cx0 - x, x - cx1, 0), dy = Math.max(cy0 - y, y - cy1, 0);
    const outside = Math.hypot(dx, dy);
    const inside = Math.min(x - cx0, cx1 - x, y - cy0, cy1 - y);
    return outside > 0 ? 1 - smooth(0, 140, outside) : 0.55 + 0.45 * smooth(0, 160, inside);
  };
  // Where the painting is allowed to bloom: the lower band, the corners, a ribbon across the top.
  const bloom = (x, y) => {
    const u = x / W, v = y / H;
    const low = smooth(0.5, 0.98, v);
    const cornerL = Math.exp(-(((u - 0.06) / 0.28) ** 2 + ((v - 0.88) / 0.3) ** 2));
    const cornerR = Math.exp(-(((u - 0.95) / 0.3) ** 2 + ((v - 0.78) / 0.35) ** 2));
    const topL = Math.exp(-(((u - 0.18) / 0.35) ** 2 + ((v - 0.02) / 0.12) ** 2));
    const topR = Math.exp(-(((u - 0.86) / 0.3) ** 2 + ((v - 0.05) / 0.16) ** 2));
    return Math.min(1, 0.2 + 0.46 * low + 0.55 * cornerL + 0.55 * cornerR + 0.6 * topL + 0.55 * topR) * (1 - 0.78 * calm(x, y));
  };

  const base = [21, 19, 22];
  const palette = {
    navy: [22, 44, 92],
    teal: [12, 80, 94],
    violet: [66, 40, 108],
    plum: [54, 26, 62],
    cyan: [24, 176, 196],
  };
  const mix = (a, b, k) => a.map((c, n) => c + (b[n] - c) * k);
  const hueColour = (t) =>
    t < 0.35 ? mix(palette.navy, palette.teal, t / 0.35) : t < 0.7 ? mix(palette.teal, palette.violet, (t - 0.35) / 0.35) : mix(palette.violet, palette.plum, (t - 0.7) / 0.3);

  // --- 1. nebula washes: domain-warped noise at quarter resolution, smoothed up --------------
  // Two ingredients: a soft cloud (fbm) and thin filaments (ridges of a second warped field),
  // both sheared along the same sweep as the brushwork so wash and strokes agree.
  const q = 4, w = W / q, h = Math.ceil(H / q);
  const wash = new Float32Array(w * h * 3);
  const img = ctx.createImageData(w, h);
  const fs = 1 / 620;
  for (let j = 0; j < h; j++) {
    for (let i = 0; i < w; i++) {
      const x = i * q, y = j * q;
      const px = x * fs, py = y * fs * 1.7 - x * fs * 0.45; // stretched: features run along the sweep
      const wx = fbm(nA, px, py, 4), wy = fbm(nB, px + 5.2, py + 1.3, 4);
      const cloud = fbm(nC, px + 1.8 * wx, py + 1.8 * wy, 6, 0.55);
      const ridge = 1 - Math.abs(fbm(nB, px * 1.6 + 2.6 * wy, py * 1.6 + 2.6 * wx + 4.4, 5, 0.5));
      const fil = Math.pow(ridge, 7);
      const hue = fbm(nA, px * 0.5 + 2.4 * wy, py * 0.5 - 7.7, 3);
      const m = bloom(x, y);
      const dens = Math.min(1, (smooth(-0.35, 0.55, cloud) * 0.75 + fil * 0.55) * m);
      const t = smooth(-0.45, 0.45, hue);
      let col = hueColour(t);
      // cyan only where a filament crosses dense teal cloud
      const glow = fil * smooth(0.0, 0.5, cloud) * smooth(0.35, 0.8, m) * Math.max(0, 1 - Math.abs(t - 0.3) / 0.22);
      // a hidden light low on the right: the one place the wash warms up towards the highlight
      const lamp = Math.exp(-(((x / W - 0.8) / 0.22) ** 2 + ((y / H - 0.97) / 0.2) ** 2)) * (1 - calm(x, y));
      col = mix(col, palette.cyan, Math.min(1, 0.9 * glow + 0.28 * lamp));
      const o = (j * w + i) * 3;
      const dd = Math.min(1, dens + 0.35 * lamp * smooth(-0.6, 0.4, cloud));
      for (let n = 0; n < 3; n++) wash[o + n] = base[n] + (col[n] - base[n]) * dd;
      const p4 = (j * w + i) * 4;
      img.data[p4] = wash[o]; img.data[p4 + 1] = wash[o + 1]; img.data[p4 + 2] = wash[o + 2]; img.data[p4 + 3] = 255;
    }
  }
  const small = document.createElement('canvas');
  small.width = w;
  small.height = h;
  small.getContext('2d').putImageData(img, 0, 0);
  ctx.fillStyle = `rgb(${base})`;
  ctx.fillRect(0, 0, W, H);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.filter = 'blur(5px)';
  ctx.drawImage(small, -8, -8, W + 16, h * q + 16);
  ctx.filter = 'none';
  const washAt = (x, y) => {
    const i = Math.min(w - 1, Math.max(0, Math.floor(x / q))), j = Math.min(h - 1, Math.max(0, Math.floor(y / q)));
    const o = (j * w + i) * 3;
    return [wash[o], wash[o + 1], wash[o + 2]];
  };

  // --- 2. brush strokes along a slow swirling flow --------------------------------------------
  const flow = (x, y) => -0.38 + 1.5 * fbm(nFlow, x / 1100, y / 800, 3) + 0.3 * Math.sin(y / 460 + x / 1400);
  const rgba = (c, a) => `rgba(${c[0] | 0},${c[1] | 0},${c[2] | 0},${a.toFixed(4)})`;
  // A stroke is a loaded body (the colour) plus bristle streaks in neighbouring tones (the texture).
  const stroke = (x, y, len, width, col, alpha, bristles, step = 6) => {
    const spine = [];
    let a = flow(x, y);
    for (let s = 0; s <= len; s += step) {
      spine.push([x, y, a]);
      a += (flow(x, y) - a) * 0.35;
      x += Math.cos(a) * step;
      y += Math.sin(a) * step;
    }
    if (spine.length < 3) return;
    const n = spine.length;
    // body: a ribbon that swells and runs dry towards the end
    const half = (k) => {
      const t = k / (n - 1);
      return width * 0.5 * Math.pow(Math.sin(Math.PI * Math.pow(t, 0.6)), 0.45) * (1 - 0.3 * t);
    };
    ctx.fillStyle = rgba(col, alpha * 0.55);
    ctx.beginPath();
    for (let k = 0; k < n; k++) {
      const [sx, sy, sa] = spine[k], hw = half(k);
      k ? ctx.lineTo(sx - Math.sin(sa) * hw, sy + Math.cos(sa) * hw) : ctx.moveTo(sx - Math.sin(sa) * hw, sy + Math.cos(sa) * hw);
    }
    for (let k = n - 1; k >= 0; k--) {
      const [sx, sy, sa] = spine[k], hw = half(k);
      ctx.lineTo(sx + Math.sin(sa) * hw, sy - Math.cos(sa) * hw);
    }
    ctx.closePath();
    ctx.fill();
    for (let b = 0; b < bristles; b++) {
      const off = (rand() - 0.5) * 0.95;
      const end = Math.max(2, Math.floor(n * (0.55 + rand() * 0.45))); // bristles run dry at different points
      const start = Math.floor(rand() * n * 0.12);
      const tone = 0.7 + rand() * 0.65;
      ctx.strokeStyle = rgba(col.map((c) => c * tone), alpha * (0.35 + rand() * 0.75));
      ctx.lineWidth = 1 + rand() * (width / bristles) * 1.6;
      ctx.beginPath();
      for (let k = start; k < end; k++) {
        const [sx, sy, sa] = spine[k], o2 = off * half(k) * 2;
        k === start ? ctx.moveTo(sx - Math.sin(sa) * o2, sy + Math.cos(sa) * o2) : ctx.lineTo(sx - Math.sin(sa) * o2, sy + Math.cos(sa) * o2);
      }
      ctx.stroke();
    }
  };
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';

  // broad underpainting: wide, faint strokes that give every area a direction
  for (let i = 0; i < 900; i++) {
    const x = rand() * (W + 300) - 150, y = rand() * (H + 200) - 100;
    const m = bloom(x, y);
    const col = washAt(x, y).map((c) => c * (0.8 + 0.5 * rand()));
    stroke(x, y, 220 + rand() * 420, 60 + rand() * 120, col, 0.05 + 0.08 * m, 14 + Math.floor(rand() * 10), 8);
  }
  // body strokes: brighter where the wash blooms
  for (let i = 0; i < 2200; i++) {
    const x = rand() * W, y = rand() * H;
    const m = bloom(x, y);
    if (rand() > 0.1 + 0.9 * m) continue;
    const lift = 1.0 + 0.55 * rand() * m;
    const col = washAt(x, y).map((c) => c * lift);
    stroke(x, y, 100 + rand() * 300, 16 + rand() * 50, col, 0.06 + 0.1 * m, 8 + Math.floor(rand() * 8), 5);
  }
  // dark drags pulled through the colour, so the washes break up like real paint
  for (let i = 0; i < 380; i++) {
    const x = rand() * W, y = rand() * H;
    stroke(x, y, 140 + rand() * 300, 24 + rand() * 70, [15, 14, 17], 0.08 + 0.1 * rand(), 10, 7);
  }
  // a few thin luminous wisps: the only place the highlight colour is allowed to show
  ctx.globalCompositeOperation = 'lighter';
  for (let i = 0; i < 220; i++) {
    const x = rand() * W, y = rand() * H;
    const m = bloom(x, y);
    if (m < 0.4 || rand() > m) continue;
    const c = rand() < 0.6 ? [0, 60, 70] : [24, 22, 60];
    stroke(x, y, 140 + rand() * 340, 5 + rand() * 14, c, 0.05 + 0.07 * rand(), 4 + Math.floor(rand() * 4), 4);
  }
  ctx.globalCompositeOperation = 'source-over';

  // a haze of the painting over itself: softens the bristle edges into glow, the "dreamy" part
  const haze = document.createElement('canvas');
  haze.width = W / 4;
  haze.height = H / 4;
  const hctx = haze.getContext('2d');
  hctx.filter = 'blur(9px)';
  hctx.drawImage(canvas, 0, 0, W / 4, H / 4);
  ctx.save();
  ctx.globalCompositeOperation = 'screen';
  ctx.globalAlpha = 0.26;
  ctx.drawImage(haze, 0, 0, W, H);
  ctx.restore();
  // sparse dust caught in the light, only where the paint is lit
  for (let i = 0; i < 700; i++) {
    const x = rand() * W, y = rand() * H;
    const m = bloom(x, y);
    if (rand() > m * m) continue;
    const r = 0.6 + rand() * rand() * 1.8, a = 0.12 + rand() * 0.3;
    const c = washAt(x, y).map((v) => Math.min(255, v * 1.6 + 25));
    const g = ctx.createRadialGradient(x, y, 0, x, y, r * 2.2);
    g.addColorStop(0, rgba(c, a));
    g.addColorStop(1, rgba(c, 0));
    ctx.fillStyle = g;
    ctx.fillRect(x - r * 2.2, y - r * 2.2, r * 4.4, r * 4.4);
  }

  // --- 3. settle the card band and the edges -------------------------------------------------
  ctx.save();
  ctx.filter = 'blur(50px)';
  ctx.fillStyle = 'rgba(18,17,19,0.55)';
  ctx.fillRect(cx0 + 30, cy0 + 30, cx1 - cx0 - 60, cy1 - cy0 - 60);
  ctx.restore();
  const vig = ctx.createRadialGradient(W / 2, H * 0.45, H * 0.35, W / 2, H * 0.45, H * 1.05);
  vig.addColorStop(0, 'rgba(10,9,11,0)');
  vig.addColorStop(1, 'rgba(10,9,11,0.55)');
  ctx.fillStyle = vig;
  ctx.fillRect(0, 0, W, H);

  // --- 4. canvas weave, grain, and a soft ceiling on brightness --------------------------------
  const out = ctx.getImageData(0, 0, W, H);
  const d = out.data;
  const thread = new Float32Array(W + H);
  for (let i = 0; i < W + H; i++) thread[i] = rand() - 0.5; // uneven thread thickness
  const knee = 58, ceiling = 92; // luminance, 0-255: highlights roll off well below mid-grey
  for (let y = 0; y < H; y++) {
    const wy = Math.sin(y * 1.9) * (0.6 + thread[W + y]);
    for (let x = 0; x < W; x++) {
      const o = (y * W + x) * 4;
      const wx = Math.sin(x * 1.9) * (0.6 + thread[x]);
      const weave = ((x >> 1) + (y >> 1)) & 1 ? wx : wy; // over-under of warp and weft
      const g = weave * 2.6 + (rand() - 0.5) * 6;
      let r = d[o] + g, gg = d[o + 1] + g, b = d[o + 2] + g * 1.05;
      const L = 0.2126 * r + 0.7152 * gg + 0.0722 * b;
      if (L > knee) {
        const Lc = knee + (ceiling - knee) * (1 - Math.exp(-(L - knee) / (ceiling - knee)));
        const s = Lc / L;
        r *= s; gg *= s; b *= s;
      }
      d[o] = r; d[o + 1] = gg; d[o + 2] = b; d[o + 3] = 255;
    }
  }
  ctx.putImageData(out, 0, 0);
  window.__backdrop = canvas;
  return true;
}

function paintSandpaper({ size: N, seed }) {
  const { rng, noise2 } = window.lib;
  const rand = rng(seed);
  const nn = noise2(rand, 32);
  const f = new Float32Array(N * N);
  const at = (x, y) => ((y + N) % N) * N + ((x + N) % N); // wrap-around keeps the tile seamless
  // white speckle
  for (let i = 0; i < N * N; i++) f[i] = (rand() + rand() + rand() - 1.5) * 0.9;
  // grit: scattered particles 1-3 px across, light and dark, with soft anti-aliased rims
  for (let k = 0; k < 5200; k++) {
    const cx = rand() * N, cy = rand() * N, r = 0.45 + rand() * rand() * 1.0;
    const v = (rand() < 0.55 ? -1 : 1) * (0.4 + rand() * 0.7);
    for (let y = Math.floor(cy - r - 1); y <= cy + r + 1; y++) {
      for (let x = Math.floor(cx - r - 1); x <= cx + r + 1; x++) {
        const dd = Math.hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (dd < r + 0.5) f[at(x, y)] += v * Math.min(1, r + 0.5 - dd);
      }
    }
  }
  // a faint cloudiness, period-matched so it tiles too (8 noise cells per tile)
  for (let y = 0; y < N; y++) for (let x = 0; x < N; x++) f[y * N + x] += 0.1 * nn((x / N) * 8, (y / N) * 8);
  // one light 3x3 pass so single pixels become grains instead of static
  const g = new Float32Array(N * N);
  for (let y = 0; y < N; y++) {
    for (let x = 0; x < N; x++) {
      let s = f[at(x, y)] * 4;
      s += (f[at(x - 1, y)] + f[at(x + 1, y)] + f[at(x, y - 1)] + f[at(x, y + 1)]) * 1;
      g[y * N + x] = s / 8;
    }
  }
  let mean = 0, sq = 0;
  for (const v of g) { mean += v; sq += v * v; }
  mean /= g.length;
  const sd = Math.sqrt(sq / g.length - mean * mean);
  const canvas = document.createElement('canvas');
  canvas.width = N;
  canvas.height = N;
  const ctx = canvas.getContext('2d');
  const img = ctx.createImageData(N, N);
  for (let i = 0; i < N * N; i++) {
    const v = Math.round(128 + ((g[i] - mean) / sd) * 30);
    img.data[i * 4] = img.data[i * 4 + 1] = img.data[i * 4 + 2] = Math.max(0, Math.min(255, v));
    img.data[i * 4 + 3] = 255;
  }
  ctx.putImageData(img, 0, 0);
  window.__sandpaper = canvas;
  return true;
}

// Luminance percentiles for the whole picture, the card's rectangle and the band below it:
// the numbers behind "dark enough for white text" and "calm under the card".
function lumaStats({ width: W, height: H, scale, card }) {
  const d = window.__backdrop.getContext('2d').getImageData(0, 0, W, H).data;
  const region = (x0, y0, x1, y1) => {
    const hist = new Uint32Array(256);
    let n = 0;
    for (let y = y0; y < y1; y += 2) for (let x = x0; x < x1; x += 2) {
      const o = (y * W + x) * 4;
      hist[Math.round(0.2126 * d[o] + 0.7152 * d[o + 1] + 0.0722 * d[o + 2])]++;
      n++;
    }
    const pct = (p) => { let c = 0; for (let i = 0; i < 256; i++) { c += hist[i]; if (c >= p * n) return i; } return 255; };
    return { p5: pct(0.05), p50: pct(0.5), p95: pct(0.95), p999: pct(0.999) };
  };
  return {
    all: region(0, 0, W, H),
    card: region(card.x0 * scale, card.y0 * scale, card.x1 * scale, card.y1 * scale),
    below: region(0, card.y1 * scale, W, H),
  };
}
// ---------------------------------------------------------------------------

const bytesOf = (dataUrl) => Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-paint-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic'],
    viewport: { width: 1000, height: 794 },
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.setContent('<!doctype html><html><body style="margin:0;background:#181617"></body></html>');
    await page.evaluate(installLib);

    await page.evaluate(paintBackdrop, { ...BACKDROP, card: CARD });
    if (previewDir) console.log('backdrop luminance', JSON.stringify(await page.evaluate(lumaStats, { ...BACKDROP, card: CARD })));
    // highest quality that fits the budget; the grain is what costs bytes
    let chosen = null;
    for (let step = 92; step >= 40; step -= 1) {
      const qv = step / 100;
      const bytes = bytesOf(await page.evaluate((qq) => window.__backdrop.toDataURL('image/webp', qq), qv));
      chosen = { q: qv, bytes };
      if (previewDir) console.log(`  backdrop q=${qv}: ${bytes.length} bytes`);
      if (bytes.length <= BACKDROP_BUDGET.max) break;
    }
    fs.writeFileSync(path.join(assets, 'backdrop.webp'), chosen.bytes);
    console.log(`backdrop.webp  ${BACKDROP.width}x${BACKDROP.height}  q=${chosen.q}  ${chosen.bytes.length} bytes`);
    if (chosen.bytes.length < BACKDROP_BUDGET.min) console.log('  (below the expected size range: the picture may have lost its texture)');

    await page.evaluate(paintSandpaper, SANDPAPER);
    const candidates = [];
    for (const qv of [0.95, 0.92, 0.9, 0.86]) {
      candidates.push({ name: 'sandpaper.webp', q: qv, bytes: bytesOf(await page.evaluate((qq) => window.__sandpaper.toDataURL('image/webp', qq), qv)) });
    }
    candidates.push({ name: 'sandpaper.png', q: null, bytes: bytesOf(await page.evaluate(() => window.__sandpaper.toDataURL('image/png'))) });
    // lossless if it fits; otherwise the best webp that does
    const fits = candidates.filter((c) => c.bytes.length <= SANDPAPER.budget);
    if (previewDir) console.log('grain candidates', candidates.map((c) => `${c.name}@${c.q ?? 'lossless'}=${c.bytes.length}`).join(' '));
    const grain = fits.find((c) => c.q === null) ?? fits[0] ?? candidates.at(-2);
    fs.writeFileSync(path.join(assets, grain.name), grain.bytes);
    // only one grain file may exist, or the page could import a stale one
    for (const other of ['sandpaper.webp', 'sandpaper.png']) if (other !== grain.name) fs.rmSync(path.join(assets, other), { force: true });
    console.log(`${grain.name}  ${SANDPAPER.size}x${SANDPAPER.size}  ${grain.q === null ? 'lossless' : `q=${grain.q}`}  ${grain.bytes.length} bytes`);

    if (previewDir) await writePreviews(page, previewDir, grain.name);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function writePreviews(page, dir, grainName) {
  const b64 = (file) => fs.readFileSync(path.join(assets, file)).toString('base64');
  const grainType = grainName.endsWith('.png') ? 'png' : 'webp';
  await page.setViewportSize({ width: 1000, height: 794 });
  await page.setContent(`<body style="margin:0;background:#181617">
    <img src="data:image/webp;base64,${b64('backdrop.webp')}" style="width:1000px;height:794px;display:block"></body>`);
  await page.waitForTimeout(200);
  await page.screenshot({ path: path.join(dir, 'backdrop-preview.png') });
  // full-resolution crop of the lower-left quarter, to judge the brushwork and weave
  await page.setContent(`<body style="margin:0;background:#181617;overflow:hidden">
    <img src="data:image/webp;base64,${b64('backdrop.webp')}" style="display:block;margin:-794px 0 0 0"></body>`);
  await page.waitForTimeout(200);
  await page.screenshot({ path: path.join(dir, 'backdrop-crop.png') });
  // the grain tiled 3x2 (a seam would show as a line), and blended the way the knobs use it
  await page.setViewportSize({ width: 1000, height: 500 });
  await page.setContent(`<body style="margin:0;background:#181617;display:flex;gap:20px">
    <div style="width:768px;height:500px;background:url(data:image/${grainType};base64,${b64(grainName)})"></div>
    <div style="position:relative;width:180px;height:180px;margin-top:40px;border-radius:50%;background:radial-gradient(#2a2a2a,#0c0c0c);overflow:hidden">
      <div style="position:absolute;inset:0;background:url(data:image/${grainType};base64,${b64(grainName)});opacity:0.31;mix-blend-mode:soft-light"></div></div></body>`);
  await page.waitForTimeout(200);
  await page.screenshot({ path: path.join(dir, 'sandpaper-preview.png') });
  console.log(`previews in ${dir}`);
}

await main();
