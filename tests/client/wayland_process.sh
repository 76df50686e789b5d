#!/usr/bin/env bash
# The program on a Wayland desktop with XWayland (weston's headless backend), Qt's Wayland platform
# installed: with no platform chosen it loads Qt's X11 platform plugin and its login form maps on
# the XWayland display; a platform the user chose (QT_QPA_PLATFORM=wayland), or a session without
# an X display, leaves it a Wayland client. Exits 77 (skipped) only when weston cannot start here.
# Usage: wayland_process.sh <zuvi>
set -u
zuvi=$1
. "$(dirname "$0")/../support/program_home.sh"
program_home zuvi-wayland
weston_pid="" zuvi_pid=""
trap 'kill $zuvi_pid 2>/dev/null; kill $weston_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$home"' EXIT

ls /usr/lib/*/qt6/plugins/platforms/libqwayland-*.so >/dev/null 2>&1 ||
    fail "Qt's Wayland platform is not installed (qt6-wayland)"
command -v weston >/dev/null || fail "weston is not installed"

# The compositor on a socket in the private runtime folder (0700), with XWayland. XWayland's
# socket goes into /tmp/.X11-unix, which only an X server made so far (weston does not make it).
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix || fail "/tmp/.X11-unix cannot be made"
socket=zuvi-wayland-test
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --xwayland --socket=$socket \
    --no-config --idle-time=0 --log="$home/weston.log" >"$home/weston.out" 2>&1 &
weston_pid=$!
display=""
for _ in $(seq 1 100); do
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$home/weston.log" 2>/dev/null | head -1)
    [ -n "$display" ] && break
    kill -0 $weston_pid 2>/dev/null || break
    sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
    echo "SKIPPED: weston cannot start here: $(tail -5 "$home/weston.log" "$home/weston.out" 2>/dev/null)"
    exit 77
fi
[ -n "$display" ] || fail "weston runs but its XWayland display is not there: $(tail -5 "$home/weston.log")"
echo "ok: weston on $socket, XWayland on $display"
export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland DISPLAY=$display

# Qt's platform plugins the running program loaded: "xcb", "wayland-generic", ...
plugin() {
    grep -o 'platforms/libq[a-z-]*\.so' "/proc/$zuvi_pid/maps" 2>/dev/null | sort -u | sed 's/.*libq\(.*\)\.so/\1/'
}
wait_plugin() {
    for _ in $(seq 1 100); do [ -n "$(plugin)" ] && return 0; sleep 0.1; done
    return 1
}
stop() {
    kill -TERM $zuvi_pid
    for _ in $(seq 1 100); do kill -0 $zuvi_pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $zuvi_pid 2>/dev/null && fail "$1: still running 10 s after SIGTERM"
    wait $zuvi_pid
    zuvi_pid=""
}

# 1. No platform chosen, XWayland reachable: Qt's X11 platform, the login form on XWayland.
"$zuvi" 2>"$home/err1" &
zuvi_pid=$!
wait_plugin || fail "no platform plugin loaded: $(cat "$home/err1")"
[ "$(plugin)" = xcb ] || fail "platform plugin $(plugin), not xcb"
echo "ok: no platform chosen: the X11 platform plugin is loaded"
wait_window 261x510 >/dev/null || fail "no login form mapped on XWayland: $(cat "$home/err1")"
echo "ok: the login form is mapped on XWayland"
stop "X11 platform"

# 2. The user's choice stands: QT_QPA_PLATFORM=wayland gives a Wayland client.
QT_QPA_PLATFORM=wayland "$zuvi" 2>"$home/err2" &
zuvi_pid=$!
wait_plugin || fail "QT_QPA_PLATFORM=wayland: no platform plugin loaded: $(cat "$home/err2")"
[ "$(plugin)" = wayland-generic ] || fail "QT_QPA_PLATFORM=wayland: platform plugin $(plugin)"
echo "ok: QT_QPA_PLATFORM=wayland: the Wayland platform plugin is loaded"
stop "QT_QPA_PLATFORM=wayland"

# 3. No X display: Qt's own choice, the Wayland platform of the session.
env -u DISPLAY "$zuvi" 2>"$home/err3" &
zuvi_pid=$!
wait_plugin || fail "no X display: no platform plugin loaded: $(cat "$home/err3")"
[ "$(plugin)" = wayland-generic ] || fail "no X display: platform plugin $(plugin)"
echo "ok: no X display: Qt's own choice, the Wayland platform plugin"
stop "no X display"
exit 0
