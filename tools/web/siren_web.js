// The browser build's JavaScript side of the game's platform calls (linked with --js-library).
// The page (index.html) holds the state they share in Module.sirenWeb.
mergeInto(LibraryManager.library, {
  // A link opens in a new tab, cut off from the game's page (no opener, no referrer). The
  // game has checked its scheme already (the desktop opener's rule).
  siren_web_open_link: function (url) {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
  },

  // 1 when the page's address asks for the autopilot (?autoplay=1).
  siren_web_autoplay: function () {
    return new URLSearchParams(window.location.search).get("autoplay") === "1" ? 1 : 0;
  },

  // The game runs: the page takes its loading screen away. (SDL's audio, built from its own
  // source rather than emscripten's port, resumes the browser's audio on the first touch,
  // click or key through autoResumeAudioContext, and calls back through dynCall: both are
  // pulled in here, as the port would.)
  siren_web_running__deps: ["$autoResumeAudioContext", "$dynCall"],
  siren_web_running: function () {
    if (Module.sirenWeb) Module.sirenWeb.running();
  },

  // The game cannot start: the page says so in words.
  siren_web_failed: function (text) {
    if (Module.sirenWeb) Module.sirenWeb.fail(UTF8ToString(text));
  },

  // The saved state committed a transaction to its file: copy the folder to IndexedDB. The
  // commit is durable once that copy has completed (see siren_web_persist_pending).
  siren_web_persist: function () {
    if (Module.sirenWeb) Module.sirenWeb.persist();
  },

  // 1 while a commit is not yet durable in IndexedDB: nothing may report it yet.
  siren_web_persist_pending: function () {
    return Module.sirenWeb && Module.sirenWeb.pending() ? 1 : 0;
  },

  // The device's pixels per CSS pixel.
  siren_web_pixel_ratio: function () {
    return window.devicePixelRatio || 1;
  },

  // 1 on a device whose main pointer is a finger.
  siren_web_touch_device: function () {
    return window.matchMedia && window.matchMedia("(pointer: coarse)").matches ? 1 : 0;
  },

  // 1 while the page can be seen.
  siren_web_visible: function () {
    return document.visibilityState === "visible" ? 1 : 0;
  },
});
