#!/usr/bin/env bash
# The packages as a user gets them: scripts/package.sh builds both; lintian,
# desktop-file-validate and appstreamcli check the .deb; apt installs it on
# this machine, its programs run (stowfold-sweep on a sample game folder) and
# apt removes it again; the zip's two programs run under Wine.
# Installs and removes the package "stowfold" system-wide (CI runs as root).
set -euo pipefail
cd "$(dirname "$0")/../.."
lane_start=$SECONDS

scripts/package.sh
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package-deb/CMakeCache.txt)"
deb="$PWD/dist/stowfold_${version}_amd64.deb"
zip="$PWD/dist/stowfold-${version}-win64.zip"

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Another apt on the machine holds the lock for a while at most.
apt_get() { DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }

work="$(mktemp -d)"
xvfb_pid=""
installed=""
cleanup() {
  [ -n "$installed" ] && apt_get purge stowfold >/dev/null 2>&1 || true
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "60-packages: $*" >&2
  exit 1
}
expect_equal() {  # what, actual, expected
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}

# A private X display, on the first free number: the installed Qt window and
# the Win32 window both need one. A server that dies at once lost a race for
# its number to another one starting beside it: the next number is tried.
start_display() {
  local display=90
  while [ "$display" -lt 190 ]; do
    if [ ! -e "/tmp/.X11-unix/X$display" ] && [ ! -e "/tmp/.X$display-lock" ]; then
      Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 100); do
        kill -0 "$xvfb_pid" 2>/dev/null || break
        if [ -e "/tmp/.X11-unix/X$display" ]; then
          export DISPLAY=":$display"
          return
        fi
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
    fi
    display=$((display + 1))
  done
  fail "no X display could be started"
}

# A throw-away Wine prefix with one virtual desktop, as the Windows lane
# (30-windows.sh) prepares it.
start_wine() {
  export WINEPREFIX="$work/prefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  wineboot -u </dev/null >/dev/null 2>&1
  wineserver -w
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
    </dev/null >/dev/null 2>&1
  wineserver -w
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

echo "--- lintian"
lintian --display-info --fail-on error "$deb"
echo "lintian: no errors"

echo "--- the package's files"
dpkg-deb -c "$deb"
dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work/unpacked/usr/share/applications/stowfold.desktop"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/"*.metainfo.xml

echo "--- installing $deb"
installed=yes
apt_get install "$deb" >/dev/null
expect_equal "installed version" "$(dpkg-query -W -f='${Version}' stowfold)" "$version"
expect_equal "stowfold-sweep --version" "$(stowfold-sweep --version)" "stowfold-sweep $version"
expect_equal "man stowfold-sweep" "$(man -w stowfold-sweep)" /usr/share/man/man1/stowfold-sweep.1.gz
expect_equal "man stowfold" "$(man -w stowfold)" /usr/share/man/man1/stowfold.1.gz

# A small game: System, Maps and a Cache with one map.
game="$work/game"
key=0123456789ABCDEF0123456789ABCDEF
mkdir -p "$game/System" "$game/Maps" "$game/Cache" "$work/home"
printf '[Cache]\r\n%s=DM-Packaged.unr\r\n' "$key" >"$game/Cache/cache.ini"
echo "a map" >"$game/Cache/$key.uxx"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
status=0
/usr/bin/stowfold-sweep --only maps "$game/System" >"$work/sweep.out" 2>"$work/sweep.err" ||
  status=$?
cat "$work/sweep.out" "$work/sweep.err"
expect_equal "stowfold-sweep status" "$status" 0
[ -f "$game/Maps/DM-Packaged.unr" ] && [ ! -e "$game/Cache/$key.uxx" ] ||
  fail "the map was not moved into Maps"
expect_equal "cache.ini" "$(cat "$game/Cache/cache.ini")" "$(printf '[Cache]\r')"
grep -qx 'Map: DM-Packaged.unr - copied' "$work/sweep.out" || fail "no log line of the move"
[ -f "$XDG_CONFIG_HOME/stowfold/user.reg" ] || fail "no settings saved after the first run"

# The completion, in plain bash (compopt works only inside a real completion).
complete_words() {  # words of the command line; prints the candidates
  bash -c 'compopt() { :; }
    source /usr/share/bash-completion/completions/stowfold-sweep
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _stowfold_sweep
    printf "%s\n" "${COMPREPLY[@]}"' completion "$@"
}
# A run on the saved folder that changes the list saves it.
/usr/bin/stowfold-sweep --except 'Old Map.unr' >/dev/null 2>&1 ||
  fail "stowfold-sweep --except 'Old Map.unr' ended with status $?"
expect_equal "complete --only maps,te" "$(complete_words stowfold-sweep --only maps,te)" \
  maps,textures
expect_equal "complete --remove O" "$(complete_words stowfold-sweep --remove O)" 'Old\ Map.unr'
expect_equal "complete --vers" "$(complete_words stowfold-sweep --vers)" --version
expect_equal "complete a second --vers" "$(complete_words stowfold-sweep --save --vers)" ""
expect_equal "complete --no-c" "$(complete_words stowfold-sweep --save --no-c)" --no-check-packages
expect_equal "complete --only=maps,te" "$(complete_words stowfold-sweep --only = maps,te)" \
  maps,textures
expect_equal "complete --dr" "$(complete_words stowfold-sweep --dr)" --dry-run
expect_equal "complete --un" "$(complete_words stowfold-sweep --un)" --undo

# The installed icons side by side, for people to look at.
mkdir -p build/screenshots
montage -background '#d8d8d8' /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/stowfold.png \
  -geometry +6+6 -tile 6x1 build/screenshots/package-icons.png

start_display
# The installed window comes up on the display (the xcb platform of Qt).
/usr/bin/stowfold >"$work/window.log" 2>&1 &
window_pid=$!
shown=""
for _ in $(seq 100); do
  if xwininfo -name Stowfold 2>/dev/null | grep -q 'Map State: IsViewable'; then
    shown=yes
    break
  fi
  kill -0 "$window_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$shown" ] || { cat "$work/window.log"; fail "the installed stowfold showed no window"; }
import -window root build/screenshots/package-qt-window.png
kill "$window_pid"
wait "$window_pid" 2>/dev/null || true

echo "--- removing the package"
apt_get purge stowfold >/dev/null
installed=""
[ ! -e /usr/bin/stowfold-sweep ] || fail "/usr/bin/stowfold-sweep is still there"

echo "--- $zip under Wine"
unzip -q "$zip" -d "$work/zip"
programs="$work/zip/stowfold-$version-win64"
for exe in stowfold stowfold-sweep; do
  # The version resource's texts are UTF-16: the value follows its name.
  resource="$(strings -el "$programs/$exe.exe")"
  expect_equal "$exe.exe ProductVersion" "$(grep -x -A1 ProductVersion <<<"$resource" | tail -1)" \
    "$version"
  expect_equal "$exe.exe OriginalFilename" \
    "$(grep -x -A1 OriginalFilename <<<"$resource" | tail -1)" "$exe.exe"
done
start_wine
expect_equal "stowfold-sweep.exe --version" \
  "$(timeout 60 wine "$programs/stowfold-sweep.exe" --version </dev/null)" "stowfold-sweep $version"
# The window: the program ends only when its window is closed, so an exit
# status 0 soon after a WM_CLOSE (what the close box sends; taskkill without
# /f sends it to the process's top-level windows) shows that the window was
# there and closed. Until the window exists the message reaches nothing, so
# it is sent again every second.
timeout 60 wine "$programs/stowfold.exe" </dev/null >/dev/null 2>&1 &
window_pid=$!
sleep 2
import -window root build/screenshots/package-win32-window.png
for _ in $(seq 30); do
  kill -0 "$window_pid" 2>/dev/null || break
  wine taskkill /im stowfold.exe </dev/null >/dev/null 2>&1 || true
  sleep 1
done
status=0
wait "$window_pid" || status=$?
expect_equal "stowfold.exe status after WM_CLOSE" "$status" 0

echo "Screenshots: build/screenshots/package-{icons,qt-window,win32-window}.png"
echo "=== packages lane: $((SECONDS - lane_start)) s"
