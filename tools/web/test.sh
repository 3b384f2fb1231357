#!/usr/bin/env bash
# The browser build's test: builds build/web/ (tools/web/build.sh), installs the pinned
# puppeteer-core (package-lock.json) and plays the page in Debian's headless chromium in a
# phone's viewport (tools/web/browser_test.mjs). Screenshots go to docs/screenshots/web/ with
# SIREN_WEB_SCREENSHOTS=docs/screenshots/web.
# Without emscripten or chromium, and no way to install them (not root), it says so and skips.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -eq 0 ]; then
  bash tools/web/install-deps.sh
elif ! command -v emcc >/dev/null || ! command -v chromium >/dev/null; then
  echo "browser test: skipped (emscripten or chromium missing; run tools/web/install-deps.sh as root)"
  exit 0
fi

bash tools/web/build.sh
# The pinned test driver, installed again only when its lock file changed.
stamp=tools/web/node_modules/.siren-lock
if [ ! -f "$stamp" ] || ! cmp -s tools/web/package-lock.json "$stamp"; then
  (cd tools/web && npm ci --no-audit --no-fund --loglevel=error)
  cp tools/web/package-lock.json "$stamp"
fi
node tools/web/browser_test.mjs build/web
