# Sourced by the scripts that run the cross-built programs under Wine
# (scripts/lanes/30-windows.sh, scripts/screenshot-win32.sh): a throw-away
# Wine prefix on a private Xvfb display, set up as these programs need it.
#
#   wine_session_start FOLDER   prefix below FOLDER, display, wineserver
#   wine_session_restart        a fresh wineserver (Wine reads the dpi at start)
#   wine_session_stop           ends the wineserver and the display
#
# While a session runs, STOWFOLD_WINE_SESSION holds its prefix, so that a
# script started from inside it uses it instead of making its own.

wine_session_xvfb_pid=""

wine_session_start() {
  local folder="$1"
  export WINEPREFIX="$folder/prefix"
  export WINEDEBUG=-all
  # No Mono or Gecko: their installers would ask, and there is no network.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine takes its ANSI code page from the locale: C.UTF-8 gives Windows-1252.
  export LANG=C.UTF-8 LC_ALL=C.UTF-8

  # Windows need a display: a private one, on the first free number.
  local display=90
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  wine_session_xvfb_pid=$!
  local _
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display"

  echo "Preparing the Wine prefix"
  wineboot -u </dev/null >/dev/null 2>&1
  wineserver -w
  # Wine does not find fonts-wine's files by itself; without them "MS Sans
  # Serif" falls back to another face.
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  # One virtual desktop for every window: shown windows then cost no time.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
    </dev/null >/dev/null 2>&1
  wineserver -w
  wine_session_serve
  export STOWFOLD_WINE_SESSION="$WINEPREFIX"
}

# A persistent wineserver, with Wine's background services started outside
# the callers' pipes: otherwise ctest waits on them after every test.
wine_session_serve() {
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_session_restart() {
  wineserver -k
  wineserver -w
  wine_session_serve
}

wine_session_stop() {
  wineserver -k 2>/dev/null || true
  if [ -n "$wine_session_xvfb_pid" ]; then
    kill "$wine_session_xvfb_pid" 2>/dev/null || true
    wait "$wine_session_xvfb_pid" 2>/dev/null || true
  fi
  wine_session_xvfb_pid=""
  unset STOWFOLD_WINE_SESSION
}
