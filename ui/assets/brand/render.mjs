// Draws the product's images from the hand-written shapes below and renders
// them into ../public. Needs rsvg-convert (librsvg2-bin) and ImageMagick's
// convert; run it only when a drawing changes: the rendered files are kept.
//   node ui/assets/brand/render.mjs
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const publicDir = join(here, "..", "public");
const work = mkdtempSync(join(tmpdir(), "korvane-brand-"));

const svg = (width, height, body, viewBox = `0 0 ${width} ${height}`) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="${viewBox}">\n${body}\n</svg>\n`;

// The cormorant on the water, in a 192 by 192 box.
const BIRD_OUTLINE =
  "M 58 156 L 70 138 C 70 118 80 104 94 98 C 102 94 106 88 104 80 C 101 68 96 58 102 48 C 108 38 122 36 130 42 L 150 48 Q 156 51 151 55 L 134 53 C 126 54 122 60 124 68 C 127 80 130 92 126 106 C 122 124 112 140 94 150 C 86 154 78 156 70 156 Z";
const WING = "M 80 136 C 88 124 98 116 112 112";
const WAVE_1 = "M 20 162 Q 32 156 44 162 T 68 162 T 92 162 T 116 162 T 140 162 T 164 162 T 188 162";
const WAVE_2 = "M 32 174 Q 44 168 56 174 T 80 174 T 104 174 T 128 174 T 152 174 T 176 174";

function markBody(id) {
  return `  <defs>
    <radialGradient id="${id}-disk" gradientUnits="userSpaceOnUse" cx="78" cy="70" r="130">
      <stop offset="0" stop-color="#2f8fe6"/>
      <stop offset="1" stop-color="#0a2d55"/>
    </radialGradient>
    <clipPath id="${id}-inside"><circle cx="96" cy="96" r="82"/></clipPath>
  </defs>
  <circle cx="96" cy="96" r="84" fill="url(#${id}-disk)"/>
  <g clip-path="url(#${id}-inside)">
    <path fill="#f5f5f5" d="${BIRD_OUTLINE}"/>
    <circle cx="124" cy="46" r="3.2" fill="#0a2d55"/>
    <path fill="none" stroke="#0a2d55" stroke-width="3" stroke-linecap="round" d="${WING}"/>
    <path fill="none" stroke="#f5f5f5" stroke-width="4" stroke-linecap="round" d="${WAVE_1}"/>
    <path fill="none" stroke="#f5f5f5" stroke-opacity="0.45" stroke-width="3" stroke-linecap="round" d="${WAVE_2}"/>
  </g>
  <circle cx="96" cy="96" r="84" fill="none" stroke="#e85a4f" stroke-width="5"/>`;
}

// Sixteen rays round a dashed ring, in a 96 by 96 box; it turns behind the mark.
function sunBody(id) {
  const rays = [];
  for (let i = 0; i < 16; i += 1) {
    const angle = i * 22.5;
    const d = i % 2 === 0 ? "M 48 1 L 51 12 L 45 12 Z" : "M 48 5 L 50.2 12.5 L 45.8 12.5 Z";
    const opacity = i % 2 === 0 ? "" : ' fill-opacity="0.7"';
    rays.push(`    <path fill="url(#${id}-ray)"${opacity} d="${d}" transform="rotate(${angle} 48 48)"/>`);
  }
  return `  <defs>
    <linearGradient id="${id}-ray" gradientUnits="userSpaceOnUse" x1="48" y1="1" x2="48" y2="12">
      <stop offset="0" stop-color="#f59e0b"/>
      <stop offset="1" stop-color="#e85a4f"/>
    </linearGradient>
    <radialGradient id="${id}-halo" gradientUnits="userSpaceOnUse" cx="48" cy="48" r="47">
      <stop offset="0.72" stop-color="#e85a4f" stop-opacity="0"/>
      <stop offset="0.8" stop-color="#e85a4f" stop-opacity="0.35"/>
      <stop offset="1" stop-color="#e85a4f" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <circle cx="48" cy="48" r="47" fill="url(#${id}-halo)"/>
  <g>
${rays.join("\n")}
  </g>
  <circle cx="48" cy="48" r="36.5" fill="none" stroke="#f59e0b" stroke-opacity="0.55" stroke-width="1.2" stroke-dasharray="2 3.2"/>`;
}

// The sun with the mark at 78% of its size, as on the splash; a 96 by 96 box.
function emblemBody(id) {
  const scale = (96 * 0.78) / 192;
  const offset = (96 - 96 * 0.78) / 2;
  return `${sunBody(`${id}-sun`)}
  <g transform="translate(${offset} ${offset}) scale(${scale})">
${markBody(`${id}-mark`)}
  </g>`;
}

// The letters K O R V A N E as strokes, each 140 wide and 220 high.
function wordmarkPaths(x0, top) {
  const bottom = top + 220;
  const mid = top + 110;
  const letters = [
    (x) => `M ${x + 14} ${top} V ${bottom} M ${x + 130} ${top} L ${x + 18} ${mid + 6} M ${x + 58} ${mid - 22} L ${x + 132} ${bottom}`,
    (x) => `M ${x + 70} ${top} C ${x + 152} ${top} ${x + 152} ${bottom} ${x + 70} ${bottom} C ${x - 12} ${bottom} ${x - 12} ${top} ${x + 70} ${top} Z`,
    (x) => `M ${x + 14} ${bottom} V ${top} H ${x + 78} C ${x + 148} ${top} ${x + 148} ${mid + 4} ${x + 78} ${mid + 4} H ${x + 14} M ${x + 76} ${mid + 4} L ${x + 132} ${bottom}`,
    (x) => `M ${x + 4} ${top} L ${x + 70} ${bottom} L ${x + 136} ${top}`,
    (x) => `M ${x + 4} ${bottom} L ${x + 70} ${top} L ${x + 136} ${bottom} M ${x + 34} ${bottom - 70} H ${x + 106}`,
    (x) => `M ${x + 14} ${bottom} V ${top} L ${x + 126} ${bottom} V ${top}`,
    (x) => `M ${x + 128} ${top} H ${x + 14} V ${bottom} H ${x + 128} M ${x + 14} ${mid} H ${x + 106}`,
  ];
  return letters.map((letter, index) => letter(x0 + index * 182)).join(" ");
}

function textLogo(id, height, ink) {
  const top = (height - 220) / 2;
  const emblem = 440;
  const emblemTop = (height - emblem) / 2;
  return svg(
    1774,
    height,
    `  <g transform="translate(20 ${emblemTop}) scale(${emblem / 96})">
${emblemBody(id)}
  </g>
  <path fill="none" stroke="${ink}" stroke-width="34" stroke-linecap="round" stroke-linejoin="round" d="${wordmarkPaths(500, top)}"/>`,
  );
}

const lineLogo = svg(
  512,
  512,
  `  <defs><clipPath id="line-inside"><circle cx="256" cy="256" r="200"/></clipPath></defs>
  <g fill="none" stroke="#f5f5f5" stroke-linecap="round" stroke-linejoin="round">
    <circle cx="256" cy="256" r="236" stroke-width="10"/>
    <circle cx="256" cy="256" r="212" stroke-width="4" stroke-dasharray="10 18"/>
    <g transform="translate(32 32) scale(2.333)">
      <path stroke-width="3" d="${BIRD_OUTLINE}"/>
      <path stroke-width="2.4" d="${WING}"/>
    </g>
    <g clip-path="url(#line-inside)">
      <path stroke-width="3" d="${WAVE_1}" transform="translate(32 32) scale(2.333)"/>
    </g>
  </g>
  <circle cx="${32 + 124 * 2.333}" cy="${32 + 46 * 2.333}" r="7" fill="#f5f5f5"/>`,
);

const roundLogo = svg(
  512,
  512,
  `  <defs>
    <radialGradient id="ground" gradientUnits="userSpaceOnUse" cx="256" cy="256" r="256">
      <stop offset="0" stop-color="#1f1f1f"/>
      <stop offset="1" stop-color="#0a0a0a"/>
    </radialGradient>
  </defs>
  <circle cx="256" cy="256" r="254" fill="url(#ground)"/>
  <g transform="translate(16 16) scale(${480 / 96})">
${emblemBody("round")}
  </g>`,
);

const files = {
  "mark.svg": svg(192, 192, markBody("mark")),
  "emblem.svg": svg(96, 96, emblemBody("emblem")),
  "sun.svg": svg(96, 96, sunBody("sun")),
  "txtlogo.svg": textLogo("light", 467, "#f5f5f5"),
  "txtlogodark.svg": textLogo("dark", 485, "#171717"),
  "line.svg": lineLogo,
  "round.svg": roundLogo,
};
for (const [name, text] of Object.entries(files)) writeFileSync(join(work, name), text);

const png = (source, size, target) => {
  const [w, h] = Array.isArray(size) ? size : [size, size];
  const raster = join(work, `${target.replaceAll("/", "_")}.png`);
  execFileSync("rsvg-convert", ["-w", String(w), "-h", String(h), "-o", raster, join(work, source)]);
  // Re-encoded by ImageMagick: 8-bit RGBA, no metadata that changes per run.
  execFileSync("convert", [raster, "-strip", "-define", "png:color-type=6", `PNG32:${join(publicDir, target)}`]);
};

writeFileSync(join(publicDir, "splash-sun.svg"), files["sun.svg"]);
png("mark.svg", 192, "splash-korvane.png");
execFileSync("convert", [join(publicDir, "splash-korvane.png"), "-strip", "-quality", "90", "-define", "webp:alpha-quality=100", join(publicDir, "splash-korvane.webp")]);
png("mark.svg", 32, "favicon.png");
png("emblem.svg", 64, "assets/64x64-CPsEpjPD.png");
png("emblem.svg", 128, "assets/128x128-Br3Ws395.png");
png("emblem.svg", 256, "assets/128x128@2x-BROxd13n.png");
// The page decodes an image whole, whatever size it is drawn at: each is
// rendered at four times its largest box (two for the response area's
// 128 px line logo), not larger.
png("round.svg", 96, "assets/korvanesunoverlay-BOihJh9M.png");
png("line.svg", 256, "assets/korvanelogoline-D4KsniHC.png");
png("txtlogo.svg", [288, 76], "assets/txtlogo-BBOSZWDg.png");
png("txtlogodark.svg", [288, 79], "assets/txtlogodark-D_0reRmj.png");
png("emblem.svg", 128, "icons/app-icon.png");
png("emblem.svg", 256, "icons/app-icon@2x.png");
// The small mark the page script carries inline.
png("mark.svg", 32, "../brand/mark-32.png");
rmSync(work, { recursive: true, force: true });
console.log(`rendered into ${publicDir}`);
