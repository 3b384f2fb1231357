#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and plays the installed game with nothing else
# to lean on: the build tree is renamed away, the prefix is moved after installing (so no path
# of the install step can be used either), the game runs from an empty working folder with
# SIREN_ASSETS unset. It must boot, finish LEVEL 1 by autopilot and save money 6000, with its
# levels and fonts found (the desktop's DejaVu Sans, through fontconfig); then SIREN_ASSETS must
# win, and the fonts it brings must be used where fontconfig finds none.
#   tests/install/install_test.sh [BUILD_DIR]    (default build/release; run after building it)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=$(cd "${1:-build/release}" && pwd)
away="$build.away-for-install-test"
work=$(mktemp -d)

restore() {
    if [ -d "$away" ] && [ ! -e "$build" ]; then mv "$away" "$build"; fi
    rm -rf "$work"
}
trap restore EXIT
fail() { echo "install test: FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
metainfo=share/metainfo/com.sirenstunts.SirenStunts.metainfo.xml
for f in bin/siren-stunts share/siren-stunts/levels/city/ramp_01.json share/siren-stunts/cars.json \
         share/siren-stunts/worlds.json share/applications/siren-stunts.desktop "$metainfo" \
         share/icons/hicolor/scalable/apps/siren-stunts.svg; do
    [ -e "$work/prefix/$f" ] || fail "cmake --install did not put $f under the prefix"
done
# The manual page, written from the settings table, is the one the installed game prints.
[ -e "$work/prefix/share/man/man6/siren-stunts.6" ] || fail "cmake --install did not put share/man/man6/siren-stunts.6"
cmp -s "$work/prefix/share/man/man6/siren-stunts.6" <("$work/prefix/bin/siren-stunts" --man-page) ||
    fail "the installed man page is not the one the game's settings table writes"
# The icon theme: a PNG of each size, of that size (the PNG header's width and height).
for size in 16 22 24 32 48 64 128 256 512; do
    icon="$work/prefix/share/icons/hicolor/${size}x${size}/apps/siren-stunts.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    [ "$(od --endian=big -An -tu4 -j16 -N8 "$icon" | tr -s ' ')" = " $size $size" ] ||
        fail "the ${size}x${size} icon is not ${size} pixels square"
done
grep -q '<svg' "$work/prefix/share/icons/hicolor/scalable/apps/siren-stunts.svg" || fail "the scalable icon is not an SVG"
# The launcher names the icon and the program installed, the metainfo the launcher.
grep -qx 'Icon=siren-stunts' "$work/prefix/share/applications/siren-stunts.desktop" || fail "the .desktop file names another icon"
grep -qx 'Exec=siren-stunts' "$work/prefix/share/applications/siren-stunts.desktop" || fail "the .desktop file runs another program"
grep -qF '<launchable type="desktop-id">siren-stunts.desktop</launchable>' "$work/prefix/$metainfo" ||
    fail "the metainfo does not name the .desktop file"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$work/prefix/share/applications/siren-stunts.desktop" || fail "the .desktop file is not valid"
else
    echo "install test: no desktop-file-validate; the .desktop file is not validated"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$work/prefix/$metainfo" >"$work/appstream.log" 2>&1 ||
        { cat "$work/appstream.log" >&2; fail "the AppStream metainfo is not valid"; }
else
    echo "install test: no appstreamcli; the metainfo is not validated"
fi
# No folder of this machine's source or build tree may be written into the game.
for path in "$source_dir/assets" "$build/share"; do
    if grep -qF "$path" "$work/prefix/bin/siren-stunts"; then fail "the executable holds the path $path"; fi
done

mv "$work/prefix" "$work/moved"
mv "$build" "$away"
mkdir "$work/cwd" "$work/data"
game="$work/moved/bin/siren-stunts"
(cd "$work/cwd" && env -u SIREN_ASSETS timeout 120 "$game" --headless --autoplay --data-dir "$work/data") \
    >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the installed game did not finish its autoplay run"; }
money=$(cd "$work/cwd" && env -u SIREN_ASSETS "$game" prefs dump --data-dir "$work/data" | grep -P '^money\t' || true)
[ "$money" = "$(printf 'money\tint\t6000')" ] || { cat "$work/run.log" >&2; fail "prefs dump shows '${money:-no money}', not money 6000"; }
if grep -E "cannot read|Level: |Cars: |Worlds: " "$work/data/siren-stunts.log"; then
    fail "the installed game could not read some of its files (above)"
fi
grep -qF "Assets from $work/moved/share/siren-stunts," "$work/data/siren-stunts.log" ||
    fail "the installed game did not take its assets from beside its executable"

# Without --data-dir the desktop's folders hold the files: settings (a commented default on a
# first run) in the config folder, the log in the state folder, the saved state in the data one.
mkdir "$work/xdg"
(cd "$work/cwd" && env -u SIREN_ASSETS XDG_CONFIG_HOME="$work/xdg/config" XDG_STATE_HOME="$work/xdg/state" \
    XDG_DATA_HOME="$work/xdg/data" timeout 60 "$game" --headless --seconds 1) >"$work/run-xdg.log" 2>&1 ||
    { cat "$work/run-xdg.log" >&2; fail "the game did not run in the XDG folders"; }
for f in config/siren-stunts/settings.ini state/siren-stunts/siren-stunts.log data/siren-stunts/prefs.sqlite3; do
    [ -e "$work/xdg/$f" ] || fail "no $f in the XDG folders"
done
grep -q '^\[ads\]' "$work/xdg/config/siren-stunts/settings.ini" || fail "the default settings.ini has no [ads]"

# SIREN_ASSETS wins, and fonts in the assets' fonts/ come before the system's.
# The fonts are the desktop's DejaVu Sans, as fontconfig finds it.
if command -v fc-match >/dev/null 2>&1 && [ "$(fc-match -f '%{family}' 'DejaVu Sans')" = "DejaVu Sans" ]; then
    grep -qF "fonts $(fc-match -f '%{file}' 'DejaVu Sans:weight=regular')" "$work/data/siren-stunts.log" ||
        fail "the fonts are not fontconfig's DejaVu Sans: $(grep 'Assets from' "$work/data/siren-stunts.log")"
fi
# SIREN_ASSETS wins, and where fontconfig finds no font (a configuration without folders) the
# fonts in the assets' fonts/ are used.
if fonts=$(grep -oP "Assets from .*, fonts \K.*/(?=DejaVuSans\.ttf$)" "$work/data/siren-stunts.log"); then
    cp -r "$work/moved/share/siren-stunts" "$work/alt"
    mkdir "$work/alt/fonts" "$work/data2"
    cp "$fonts/DejaVuSans.ttf" "$fonts/DejaVuSans-Bold.ttf" "$work/alt/fonts/"
    printf '<?xml version="1.0"?>\n<fontconfig><cachedir>%s</cachedir></fontconfig>\n' "$work/fc-cache" >"$work/no-fonts.conf"
    (cd "$work/cwd" && SIREN_ASSETS="$work/alt" FONTCONFIG_FILE="$work/no-fonts.conf" timeout 60 "$game" \
        --headless --seconds 1 --data-dir "$work/data2") \
        >"$work/run2.log" 2>&1 || { cat "$work/run2.log" >&2; fail "the game did not run with SIREN_ASSETS"; }
    grep -qF "Assets from $work/alt, fonts $work/alt/fonts/DejaVuSans.ttf" "$work/data2/siren-stunts.log" ||
        fail "SIREN_ASSETS or the fonts in it were not used: $(grep 'Assets from' "$work/data2/siren-stunts.log")"
    echo "install test: SIREN_ASSETS and the fonts in it are used"
else
    echo "install test: no system DejaVu to copy; SIREN_ASSETS with fonts not tried"
fi
echo "install test: passed (installed, moved, played from $work/moved with the build tree away)"
