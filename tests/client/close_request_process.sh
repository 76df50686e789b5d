#!/usr/bin/env bash
# A window manager's close request (openbox under Xvfb: Alt+F4, and _NET_CLOSE_WINDOW as a taskbar
# sends it) acts as the window's own close button: the start-up update prompt goes on to the login
# form, the login form ends the program, the main window shows the close choice on a first run;
# with no notification area, its hide button minimizes it.
# Usage: close_request_process.sh <zuvi> <zuvi-service-sim> <fixture>
set -u
zuvi=$1 simexe=$2 fixture=$3
. "$(dirname "$0")/../support/program_home.sh"
zuvi_pid="" sim_pid="" wm_pid="" home=""
trap 'kill $zuvi_pid $sim_pid $wm_pid 2>/dev/null; rm -rf "$home"' EXIT

openbox &
wm_pid=$!
for _ in $(seq 1 50); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
wmctrl -m >/dev/null 2>&1 || fail "no window manager"

running() { kill -0 $zuvi_pid 2>/dev/null; }
# Waits for the program's end; $rc its exit code.
ended() {
    for _ in $(seq 1 100); do
        running || { wait $zuvi_pid; rc=$?; return 0; }
        sleep 0.1
    done
    return 1
}
alt_f4() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    sleep 0.2
    xdotool key alt+F4
}

# 1. The start-up update prompt, closed by Alt+F4: the login form comes instead.
program_home zuvi-close-request
sim_with_remembered_account "$simexe" "$fixture"
rm -f "$XDG_CONFIG_HOME/zuvi/store.json"
curl -s -d '' "http://$sim/_sim/softversion?u=http%3A%2F%2F$sim%2F_sim%2Finstaller" >/dev/null
"$zuvi" &
zuvi_pid=$!
prompt=$(wait_window 341x212) || fail "no update prompt"
alt_f4 "${prompt%% *}"
gone "${prompt%% *}" || fail "update prompt still shown"
login=$(wait_window 261x510) || fail "no login form after closing the update prompt"
running || fail "the program ended with the update prompt"
echo "ok: closing the update prompt shows the login form"

# 2. The login form, closed from the taskbar: the program ends (and leaves the lock behind it).
wmctrl -i -c "${login%% *}"
ended || fail "the program still runs after closing the login form"
[ "$rc" = 0 ] || fail "exit code $rc"
echo "ok: closing the login form ends the program"

# 3. A first run logged in: closing the main window shows the close choice and ends nothing.
kill $sim_pid 2>/dev/null
rm -rf "$home"
program_home zuvi-close-request
sim_with_remembered_account "$simexe" "$fixture"
"$zuvi" &
zuvi_pid=$!
main=$(wait_window 262x510) || fail "no main window after the automatic login (a second start may have ended at once)"
alt_f4 "${main%% *}"
choice=$(wait_window 345x177) || fail "no close-choice dialog after closing the main window"
running || fail "the program ended when the main window was closed"
window 262x510 >/dev/null || fail "main window hidden"
echo "ok: closing the main window shows the close choice"

# The close choice's own close request is its cancel: the dialog goes, the program stays.
wmctrl -i -c "${choice%% *}"
gone "${choice%% *}" || fail "close-choice dialog still shown"
sleep 0.5
running || fail "the program ended with the close-choice dialog"
window 262x510 >/dev/null || fail "main window hidden after the close choice"
echo "ok: closing the close-choice dialog cancels it"

# 4. This desktop has no notification area, so nothing could show a hidden main window again: the
# hide button minimizes it instead, and the taskbar's activation brings it back.
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
set -- $main
click $(($2 + 213)) $(($3 + 13))
for _ in $(seq 1 50); do iconic "$1" && break; sleep 0.1; done
iconic "$1" || fail "the hide button did not minimize the main window: $(xprop -id "$1" WM_STATE 2>&1 | tr '\n' ' ')"
running || fail "the program ended with the hide button"
wmctrl -i -a "$1"
wait_window 262x510 >/dev/null || fail "the minimized main window did not come back"
echo "ok: without a notification area the hide button minimizes the main window"
exit 0
