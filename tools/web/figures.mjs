// Figures of the browser build (build/web/), in Debian's headless chromium drawing WebGL2 with
// SwiftShader (software): the download (every file, gzip), the first menu frame from loopback
// cold and with the code cached, driving FPS at 1280x720 and in a phone's 915x412, memory
// (WebAssembly heap + JavaScript heap) while driving. Run it pinned to two cores:
//   taskset -c 2,3 node tools/web/figures.mjs [build/web]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { find, kPhone, launch, line, open, serve, tap } from "./browser_test.mjs";

const root = path.resolve(process.argv[2] || "build/web");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mb = (n) => (n / 1048576).toFixed(2) + " MB";

function downloadSize() {
  let raw = 0, gz = 0;
  for (const f of fs.readdirSync(root)) {
    const bytes = fs.readFileSync(path.join(root, f));
    raw += bytes.length;
    gz += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gz };
}

// Seconds from opening the page to the game's first frame ("window:" is logged as the window
// opens, the frame follows) and to the menu's first frame (after the start-up screen's hold).
async function firstFrames(browser, address) {
  const page = await open(browser, "start");
  const t0 = Date.now();
  const times = {};
  page.on("console", (m) => {
    if (m.text().startsWith("window:") && !times.window) times.window = (Date.now() - t0) / 1000;
    if (m.text().startsWith("Menu: money") && !times.menu) times.menu = (Date.now() - t0) / 1000;
  });
  await page.goto(address);
  await line(page, /^Menu: money/, 60);
  await page.close();
  return times;
}

// Frames the page shows per second while the autopilot drives LEVEL 1, and memory then.
async function driving(browser, address, viewport) {
  const page = await open(browser, `${viewport.width}x${viewport.height}`, viewport);
  await page.goto(address + "?autoplay=1");
  await line(page, /^Menu: money/, 60);
  await tap(page, "MenuCanvas/TOSPanel/Accept", 3);
  await tap(page, "MenuCanvas/GarageScreen/Play");
  await tap(page, "MenuCanvas/LevelPanel/Ramps");
  const from = page.lines.length;
  await tap(page, "MenuCanvas/LevelPanel/LevelsGrid/#0");
  await tap(page, "AdCard/Close", 6);
  await line(page, /^Checkpoint 1$/, 60, from);
  // The game's frame is the browser's frame callback: count the callbacks for 8 s.
  const result = await page.evaluate(() => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    function tick(now) {
      frames += 1;
      if (now - start < 8000) requestAnimationFrame(tick);
      else resolve({ fps: frames / ((now - start) / 1000),
                     wasm: Module.HEAPU8.buffer.byteLength,
                     js: performance.memory ? performance.memory.usedJSHeapSize : 0 });
    }
    requestAnimationFrame(tick);
  }));
  const finished = page.lines.slice(from).some((l) => /^Level 1 finished/.test(l));
  await page.close();
  return { ...result, finished };
}

async function main() {
  const [server, address] = await serve(root);
  const { raw, gz } = downloadSize();
  console.log(`download: ${mb(raw)} raw, ${mb(gz)} gzip (all files of ${root})`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "siren-web-figures-"));
  const browser = await launch(profile);
  try {
    const cold = await firstFrames(browser, address);
    const warm = await firstFrames(browser, address);
    console.log(`first frame: ${cold.window.toFixed(2)} s cold, ${warm.window.toFixed(2)} s cached`);
    console.log(`first menu frame: ${cold.menu.toFixed(2)} s cold, ${warm.menu.toFixed(2)} s cached ` +
                "(the start-up screen's hold included)");
    for (const v of [{ width: 1280, height: 720, deviceScaleFactor: 1 }, kPhone]) {
      const d = await driving(browser, address, v);
      console.log(`driving ${v.width}x${v.height} at ${v.deviceScaleFactor}x: ${d.fps.toFixed(1)} FPS, ` +
                  `memory ${mb(d.wasm)} wasm heap + ${mb(d.js)} JS heap = ${mb(d.wasm + d.js)}`);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main();
