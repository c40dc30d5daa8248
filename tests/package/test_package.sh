#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, unpacked with
# dpkg -x into a temporary root, that root bind-mounted read-only, and every
# program started from there offscreen with empty HOME and XDG folders.
# Checks: the menu entries and AppStream data validate, the icons are there,
# soundwright opens the WAV given on its command line,
# recaster and both companion copies start and close, each first run wrote
# its settings under the XDG folders, and no program tried to write into the
# installed tree (no EROFS in a trace of its file calls, no complaint in its
# output). Needs root for the mount; the mount is undone whatever happens.
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
work="$(mktemp -d /tmp/sw-package-test.XXXXXX)"
ro="$work/ro"
cleanup() {
  if mountpoint -q "$ro" 2>/dev/null; then umount "$ro" || umount -l "$ro" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== package"
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb="$(ls "$work"/pkg/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libqt6widgets6 libavcodec59 libmp3lame0 librubberband2; do
  grep -q "$lib" <<<"$depends" || fail "Depends does not name $lib"
done

echo "== read-only installed tree"
dpkg -x "$deb" "$work/root"
mkdir "$ro"
mount --bind "$work/root" "$ro" || fail "cannot bind-mount the unpacked tree (run as root)"
mount -o remount,ro,bind "$ro" || fail "cannot make the mount read-only"
if touch "$ro/usr/probe" 2>/dev/null; then fail "the mounted tree is writable"; fi

for id in org.soundwright.Soundwright org.soundwright.Recaster; do
  desktop-file-validate "$ro/usr/share/applications/$id.desktop" || fail "$id.desktop does not validate"
  appstreamcli validate --no-net "$ro/usr/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "$id.metainfo.xml does not validate"; }
  for size in 48x48 128x128 256x256; do
    [ -s "$ro/usr/share/icons/hicolor/$size/apps/$id.png" ] || fail "no $size icon for $id"
  done
  [ -s "$ro/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon for $id"
  grep -E '^(Name|Exec|Icon|MimeType)=' "$ro/usr/share/applications/$id.desktop"
done
[ "$(readlink "$ro/usr/bin/soundwright")" = "../lib/soundwright/soundwright" ] || fail "usr/bin/soundwright is no link into usr/lib"
[ "$(readlink "$ro/usr/bin/recaster")" = "../lib/recaster/recaster" ] || fail "usr/bin/recaster is no link into usr/lib"

home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
unset XDG_CONFIG_DIRS XDG_DATA_DIRS SW_SCREENSHOT SW_SHOTS_DIR RC_SCREENSHOT_DIR

sox -n -r 44100 -c 2 -b 16 "$work/Morning tone.wav" synth 2 sine 440 gain -6

# run NAME COMMAND...: runs the program under strace with a time limit and
# checks that it ended by itself, wrote something new under the config
# folder and never met the read-only tree.
run() {
  local name="$1"; shift
  echo "== $name"
  local before after
  before="$(find "$home" -type f | sort)"
  local rc=0
  timeout 120 strace -f -qq -o "$work/$name.trace" -e trace=%file,%desc -e status=failed "$@" \
    >"$work/$name.out" 2>&1 || rc=$?
  cat "$work/$name.out"
  [ "$rc" -eq 0 ] || fail "$name ended with $rc (124: it did not close by itself)"
  # (access() probes for writable folders are questions, not writes.)
  if grep -v -E "^[0-9]+ +(access|faccessat2?)\(" "$work/$name.trace" | grep -n "EROFS"; then
    fail "$name tried to write into the installed tree"
  fi
  if grep -n -i -E "read-only file system|permission denied|cannot (write|create|save)" "$work/$name.out"; then
    fail "$name complained about writing"
  fi
  after="$(find "$home" -type f | sort)"
  local new
  new="$(comm -13 <(echo "$before") <(echo "$after") | grep "^$XDG_CONFIG_HOME/" || true)"
  [ -n "$new" ] || fail "$name wrote no settings under $XDG_CONFIG_HOME"
  echo "$new" | sed "s|^$home|  ~|"
}

SW_QUIT_AFTER_MS=3000 run soundwright "$ro/usr/bin/soundwright" "$work/Morning tone.wav"
grep -q "^document: .*/Morning tone.wav$" "$work/soundwright.out" || fail "soundwright did not open the file given to it"
RC_QUIT_AFTER_MS=2000 run recaster "$ro/usr/bin/recaster"
RC_QUIT_AFTER_MS=2000 run WebFetch "$ro/usr/lib/soundwright/WebFetch/WebFetch"
RC_QUIT_AFTER_MS=2000 run ClipSoundPull "$ro/usr/lib/soundwright/ClipSoundPull/ClipSoundPull"

# The work folder of soundwright's blocks is the private temporary folder.
temp="$(find "$XDG_CACHE_HOME" -maxdepth 2 -type d -name temp | head -1)"
[ -n "$temp" ] || fail "no private temporary folder under $XDG_CACHE_HOME"
[ "$(stat -c %a "$temp")" = "700" ] || fail "$temp is not private"
echo "PASS"
