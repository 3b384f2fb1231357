// The browser build played in a real browser: Debian's chromium, headless, in a phone's
// viewport (915x412 CSS pixels, touch, 2.6 pixels a CSS pixel), against build/web/ served on
// 127.0.0.1. Taps go to the canvas where the game's buttons are (the page tells where a UI
// object is, by the scripts' object paths); the game's own console lines tell what happened.
// Then the smallest phones held sideways (kSmallPhones): the buttons' sizes and overlaps, and a
// race paused while its tab is hidden.
//   node tools/web/browser_test.mjs [build/web]     (SIREN_WEB_SCREENSHOTS=dir to keep pictures)
// Ends with "N passed, N failed"; exit status 1 when a check failed.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const root = path.resolve(process.argv[2] || "build/web");
const shots = process.env.SIREN_WEB_SCREENSHOTS || "";
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

/// A static server of `dir` on 127.0.0.1 (a free port); resolves to [server, address].
export function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(dir, name === "/" ? "index.html" : name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end("not found");
      return;
    }
    res.writeHead(200, { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream",
                         "Content-Length": fs.statSync(file).size, "Cache-Control": "no-cache" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () =>
    resolve([server, `http://127.0.0.1:${server.address().port}/`])));
}

/// Debian's chromium, headless, drawing WebGL2 with SwiftShader; a profile of its own.
export async function launch(profile, extra = []) {
  const args = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--autoplay-policy=user-gesture-required", ...extra];
  // Chromium's sandbox cannot start as root (CI runs as root); otherwise it stays on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
}

export const kPhone = { width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true,
                        hasTouch: true };

/// A tab whose console lines are kept (and printed as they come, prefixed with `name`).
export async function open(browser, name, viewport = kPhone) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.lines = [];
  page.on("console", (m) => {
    page.lines.push(m.text());
    if (m.type() !== "warn" || !/AudioContext|ScriptProcessorNode/.test(m.text()))
      console.log(`  [${name}] ${m.text()}`);
  });
  page.on("pageerror", (e) => { page.lines.push("pageerror: " + e.message);
                                console.log(`  [${name}] page error: ${e.message}`); });
  return page;
}

/// Waits for a console line matching `re` (after the first `from` lines); the line or null.
export async function line(page, re, seconds, from = 0) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const hit = page.lines.slice(from).find((l) => re.test(l));
    if (hit || Date.now() > end) return hit || null;
    await sleep(100);
  }
}

/// The page's own status line once it matches `re` (or what it says after `seconds`).
export async function status(page, re, seconds = 15) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const text = await page.$eval("#status", (e) => e.textContent).catch(() => "");
    if (re.test(text) || Date.now() > end) return text;
    await sleep(150);
  }
}

/// Where the UI object at `objectPath` is (CSS pixels), or null while it is not active.
export async function find(page, objectPath) {
  const json = await page.evaluate((p) => {
    if (!window.Module || !Module.ccall || !Module.calledRun) return '{"active":false}';
    return Module.ccall("siren_web_find", "string", ["string"], [p]);
  }, objectPath);
  const r = JSON.parse(json);
  return r.active && r.w > 0 && r.h > 0 ? r : null;
}

/// Waits until `objectPath` is active, then taps its centre. False when it never showed.
export async function tap(page, objectPath, seconds = 15) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const r = await find(page, objectPath);
    if (r) {
      await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
      await sleep(300);
      return true;
    }
    await sleep(150);
  }
  return false;
}

/// Every widget a finger can press now (interactive, shown, not covered), in CSS pixels.
export async function buttons(page) {
  const json = await page.evaluate(() => Module.ccall("siren_web_buttons", "string", [], []));
  return JSON.parse(json);
}

/// The game's state: {scene, time_scale, in_sight}.
export async function gameState(page) {
  return JSON.parse(await page.evaluate(() => Module.ccall("siren_web_state", "string", [], [])));
}

// The widgets still under 44 CSS pixels a side on the small phones, where the layout has half
// a CSS pixel a canvas unit (1280x720 units fitted into 640x360): each needs 88 units a side.
// Empty: every button on the garage, the level panel and a race's HUD and pause panel is 88
// units a side or more. A widget leaves this list when its screen gives it the room (the check
// then says so); no other widget may join it.
export const kThumbTooSmallToday = new Set([]);

/// What a thumb could not do on this screen: widgets under 44x44 CSS pixels (`small`, by name
/// below the canvas) and pairs of widgets that overlap by more than half a pixel each way.
export function thumbProblems(list) {
  const problems = [];
  const small = [];
  const name = (b) => b.path.replace(/^[^/]*\//, "");
  for (const b of list)
    if (b.w < 43.5 || b.h < 43.5) small.push(`${name(b)} is ${b.w.toFixed(0)}x${b.h.toFixed(0)}`);
  for (let i = 0; i < list.length; ++i)
    for (let j = i + 1; j < list.length; ++j) {
      const a = list[i], b = list[j];
      const ox = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
      const oy = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
      if (ox > 0.5 && oy > 0.5) problems.push(`${name(a)} overlaps ${name(b)}`);
    }
  return { overlaps: problems, small };
}

// Phones held sideways: 16:9, 19.5:9 and 4:3 at their smallest, 2 to 3 pixels a CSS pixel.
export const kSmallPhones = [
  { width: 640, height: 360, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { width: 780, height: 360, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  { width: 640, height: 480, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
];

/// Small phones (kSmallPhones): in the garage, the level panel, the ramp levels, a race's HUD
/// and its pause panel every widget a thumb can press is 44x44 CSS pixels or more and none
/// overlaps another (pictures at 640x360). Then the race out of sight: with the tab hidden it
/// pauses, and shown again it stays paused until the player taps RESUME.
export async function smallPhones(root, check, picture) {
  const [server, address] = await serve(root);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "siren-web-profile-"));
  const b = await launch(dir);
  try {
    const page = await open(b, "small", kSmallPhones[0]);
    await page.goto(address + "?autoplay=1");
    await line(page, /^Menu: money/, 60);
    await tap(page, "MenuCanvas/TOSPanel/Accept", 3);
    await sleep(500);
    const screens = async (what, shot) => {
      for (const v of kSmallPhones) {
        await page.setViewport(v);
        let state = null;
        for (let i = 0; i < 30; ++i) { // the game's screen follows the page's size
          await sleep(100);
          state = await gameState(page);
          if (Math.abs(state.w - v.width) < 1 && Math.abs(state.h - v.height) < 1) break;
        }
        await sleep(300);
        const list = await buttons(page);
        const { overlaps, small } = thumbProblems(list);
        const where = `${what} at ${v.width}x${v.height}`;
        check(Math.abs(state.w - v.width) < 1 && Math.abs(state.h - v.height) < 1 &&
              list.length > 0 && overlaps.length === 0,
              `${where}: ${list.length} buttons on a ${state.w.toFixed(0)}x${state.h.toFixed(0)} ` +
              "screen, none overlapping" + (overlaps.length ? ": " + overlaps.join("; ") : ""));
        const names = new Set(small.map((t) => t.replace(/ is .*/, "")));
        const joined = small.filter((t) => !kThumbTooSmallToday.has(t.replace(/ is .*/, "")));
        const fixed = list.filter((b) => {
          const n = b.path.replace(/^[^/]*\//, "");
          return kThumbTooSmallToday.has(n) && !names.has(n);
        }).map((b) => b.path.replace(/^[^/]*\//, ""));
        check(joined.length === 0 && fixed.length === 0,
              `${where}: every ${kThumbTooSmallToday.size ? "other " : ""}button is 44x44 ` +
              "CSS pixels or more" +
              (joined.length ? "; too small: " + joined.join(", ") : "") +
              (fixed.length ? "; fit a thumb now (take them off the list): " + fixed.join(", ") : "") +
              (small.length && !joined.length ? ` (still too small: ${small.join(", ")})` : ""));
        if (v === kSmallPhones[0] && shot) await picture(page, shot);
      }
    };
    await screens("the garage", "small-garage.png");
    check(await tap(page, "MenuCanvas/GarageScreen/Play"), "PLAY tapped");
    await sleep(500);
    await screens("the level panel", "small-level-panel.png");
    check(await tap(page, "MenuCanvas/LevelPanel/Ramps"), "the ramp levels tapped");
    await sleep(500);
    await screens("the ramp levels", "");
    const from = page.lines.length;
    check(await tap(page, "MenuCanvas/LevelPanel/LevelsGrid/#0"), "LEVEL 1 tapped");
    await tap(page, "AdCard/Close", 6);
    check(await line(page, /^Checkpoint 1$/, 60, from), "the race is on");
    await screens("a race's HUD with the touch buttons", "small-level.png");

    // The tab out of sight: another tab in front, then this one again.
    const other = await b.newPage();
    await other.bringToFront();
    await sleep(800);
    const hidden = await page.evaluate(() => document.visibilityState);
    await page.bringToFront();
    await sleep(800);
    const shown = await page.evaluate(() => document.visibilityState);
    await other.close();
    const paused = await gameState(page);
    const panel = await find(page, "ControlsCanvas/PausePanel");
    check(hidden === "hidden" && shown === "visible" && paused.time_scale === 0 && panel !== null,
          `the race paused while the tab was hidden (${hidden}, then ${shown}; time scale ` +
          `${paused.time_scale}, the pause panel ${panel ? "shows" : "does not show"})`);
    await sleep(1500);
    const still = await gameState(page);
    check(still.time_scale === 0 && await find(page, "ControlsCanvas/PausePanel") !== null,
          "shown again, it stays paused until the player resumes");
    await screens("the pause panel", "small-pause.png");
    check(await tap(page, "ControlsCanvas/PausePanel/Box/Resume"), "RESUME tapped");
    await sleep(500);
    const resumed = await gameState(page);
    check(resumed.time_scale === 1 && await find(page, "ControlsCanvas/PausePanel") === null,
          "RESUME plays on: time scale " + resumed.time_scale);
  } catch (e) {
    check(false, "the small phones' check ran to its end: " + (e && e.stack || e));
  } finally {
    await b.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  let passed = 0, failed = 0;
  const check = (ok, what) => {
    console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
    if (ok) passed += 1; else failed += 1;
    return ok;
  };
  const picture = async (page, name) => {
    if (!shots) return;
    fs.mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, name) });
  };
  // Closes an interstitial if one shows within a few seconds (the ad pace decides).
  const closeAd = async (page) => {
    if (await tap(page, "AdCard/Close", 6)) console.log("  closed an interstitial");
  };
  // From the garage: PLAY, the ramp levels, LEVEL 1; the autopilot drives to the finish.
  const playLevel1 = async (page, money) => {
    const from = page.lines.length;
    check(await tap(page, "MenuCanvas/GarageScreen/Play"), "PLAY tapped");
    check(await tap(page, "MenuCanvas/LevelPanel/Ramps"), "the ramp levels tapped");
    check(await tap(page, "MenuCanvas/LevelPanel/LevelsGrid/#0"), "LEVEL 1 tapped");
    await closeAd(page);
    return line(page, new RegExp(`^Level 1 finished in .* money ${money}$`), 120, from);
  };

  const [server, address] = await serve(root);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "siren-web-profile-"));
  const browser = await launch(profile);
  try {
    // The first visit: boot, consent, the garage.
    const a = await open(browser, "tab 1");
    await a.goto(address + "?autoplay=1");
    check(await line(a, /^Menu: money 5000$/, 60), "a fresh profile boots to the menu with 5000");
    check(await tap(a, "MenuCanvas/TOSPanel/Accept"), "consent accepted with a tap");
    await sleep(500);
    const sound = await a.evaluate(() => Module.SDL2 && Module.SDL2.audioContext &&
                                         Module.SDL2.audioContext.state);
    check(sound === "running", "the sound starts with the first tap: " + sound);
    await picture(a, "garage.png");

    // A second tab of the same profile plays nothing.
    const b = await open(browser, "tab 2");
    await b.goto(address);
    const refusal = await status(b, /another tab/);
    check(refusal === "Siren Stunts is already open in another tab",
          "a second tab is refused: " + JSON.stringify(refusal));
    check(!b.lines.some((l) => l.startsWith("window:")), "the second tab started no game");
    await b.close();

    // LEVEL 1 with the autopilot; the HUD and the touch buttons while it drives.
    const fromA = a.lines.length;
    check(await tap(a, "MenuCanvas/GarageScreen/Play"), "PLAY tapped");
    check(await tap(a, "MenuCanvas/LevelPanel/Ramps"), "the ramp levels tapped");
    check(await tap(a, "MenuCanvas/LevelPanel/LevelsGrid/#0"), "LEVEL 1 tapped");
    await closeAd(a);
    if (await line(a, /^Checkpoint 1$/, 60, fromA)) await picture(a, "level.png");
    const touch = await find(a, "ControlsCanvas/UiCanvas/Gas");
    check(touch !== null, "the touch driving buttons show on a touch device");
    check(await line(a, /^Level 1 finished in .* money 6000$/, 120, fromA),
          "the autopilot finishes LEVEL 1 and the console says so");
    await sleep(700);
    await picture(a, "end-screen.png");

    // A reload reads the saved state back from IndexedDB.
    const fromReload = a.lines.length;
    await a.reload();
    check(await line(a, /^Menu: money 6000$/, 60, fromReload), "after a reload the money is 6000");

    // The tab closed right after a finish is reported: a new tab has all of it.
    const finish = await playLevel1(a, 7000);
    check(finish, "LEVEL 1 again: money 7000");
    await a.close({ runBeforeUnload: false });
    const c = await open(browser, "tab 3");
    await c.goto(address + "?autoplay=1");
    check(await line(c, /^Menu: money 7000$/, 60),
          "a tab closed right after the finish lost nothing it reported");

    // The promotion popup from the bundled feed, on the second menu visit of a run.
    check(await line(c, /^Level 1 finished/, 1) === null, "no level played yet in the new tab");
    const finish2 = await playLevel1(c, 8000);
    check(finish2, "LEVEL 1 in the new tab: money 8000");
    check(await tap(c, "ControlsCanvas/EndScreen/Garage"), "GARAGE tapped on the end screen");
    await closeAd(c);
    let popup = null;
    for (let i = 0; i < 50 && !popup; ++i) {
      popup = await find(c, "PromoCanvas/Panel_CrossPromotion");
      if (!popup) await sleep(200);
    }
    check(popup !== null, "the promotion popup shows on the second menu visit");
    await sleep(800);
    await picture(c, "promotion.png");
    await c.close();
  } catch (e) {
    check(false, "the browser test ran to its end: " + (e && e.stack || e));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  // A link (a gift's page) opens in a new tab, and the game plays on in its own.
  {
    const [linkServer, linkAddress] = await serve(root);
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "siren-web-profile-"));
    const b = await launch(dir);
    try {
      const page = await open(b, "links");
      await page.goto(linkAddress);
      await line(page, /^Menu: money/, 60);
      await tap(page, "MenuCanvas/TOSPanel/Accept", 3);
      check(await tap(page, "MenuCanvas/TopBar/Gifts"), "GIFTS tapped");
      await tap(page, "AdCard/Close", 4); // the ad pace may show one now
      const opened = b.waitForTarget((t) => t.url().startsWith("https://social.example/"),
                                     { timeout: 10000 }).then(() => true, () => false);
      check(await tap(page, "MenuCanvas/GiftsPanel/Panel/List/Gift1/Get"), "a gift's GET tapped");
      check(await opened, "the gift's link opened in a new tab");
    } catch (e) {
      check(false, "the link check ran to its end: " + (e && e.stack || e));
    } finally {
      await b.close();
      linkServer.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }

  await smallPhones(root, check, picture);

  // What the page says when it cannot start: a download missing, no WebGL2.
  const broken = fs.mkdtempSync(path.join(os.tmpdir(), "siren-web-broken-"));
  for (const f of ["index.html", "siren-stunts.js", "siren-stunts.wasm"])
    fs.copyFileSync(path.join(root, f), path.join(broken, f));
  const [brokenServer, brokenAddress] = await serve(broken);
  const say = async (extra, address, re) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "siren-web-profile-"));
    const b = await launch(dir, extra);
    try {
      const page = await open(b, "page");
      await page.goto(address);
      return await status(page, re);
    } finally {
      await b.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  };
  try {
    const downloadFailed = /could not be downloaded \(siren-stunts\.data\)/;
    const missing = await say([], brokenAddress, downloadFailed);
    check(downloadFailed.test(missing),
          "a failed download is said in words: " + JSON.stringify(missing));
    const nogl = await say(["--disable-webgl2"], brokenAddress, /WebGL2/);
    check(/needs WebGL2/.test(nogl), "no WebGL2 is said in words: " + JSON.stringify(nogl));
  } catch (e) {
    check(false, "the start-up messages were checked: " + (e && e.stack || e));
  } finally {
    brokenServer.close();
    fs.rmSync(broken, { recursive: true, force: true });
  }
  console.log(`browser: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

if (import.meta.url === `file://${process.argv[1]}`) main();
