#!/usr/bin/env bash
# The program as a process whose shut-down cannot write some files (folders in place of "exit.ini",
# "zuvi.ini" and "contact"), with real message boxes (under Xvfb): a SIGTERM ends it within a few
# seconds, each failed write one line on standard error, the other files still written and Logout
# sent; after "退出" chosen by the user the first failure's box is shown and stays, and a SIGTERM
# then closes it and ends the program the same way.
# Usage: session_end_process.sh <zuvi> <zuvi-service-sim> <fixture>
set -u
zuvi=$1 simexe=$2 fixture=$3
. "$(dirname "$0")/../support/program_home.sh"
program_home zuvi-session-end
trap 'kill -9 $zuvi_pid 2>/dev/null; kill $sim_pid 2>/dev/null; rm -rf "$home"' EXIT
zuvi_pid="" sim_pid=""
# The boxes are shown as to a user, not logged.
unset ZUVI_MSGBOX_LOG

sim_with_remembered_account "$simexe" "$fixture"
data=$XDG_DATA_HOME/zuvi
account=$data/$phone

# Starts the program logged in (the files of an earlier run given back); the main window at $mx $my.
start() {
    rm -rf "$data/exit.ini" "$account/zuvi.ini" "$account/contact"
    "$zuvi" 2>"$home/err" &
    zuvi_pid=$!
    local main
    main=$(wait_window 262x510) || fail "$1: no main window after the automatic login"
    set -- $main
    mx=$2 my=$3
    sleep 1
}
# Folders in place of three files the shut-down writes; "call" stays writable.
block_files() {
    for f in "$data/exit.ini" "$account/zuvi.ini" "$account/contact"; do
        rm -rf "$f"
        mkdir "$f"
    done
    touch -d '2001-01-01' "$account/call"
}
# A message box of the program ("Zuvi") shown.
box_shown() { xdotool search --onlyvisible --pid "$zuvi_pid" --name '^Zuvi$' >/dev/null 2>&1; }
# SIGTERM; the program must end within 10 s (a loaded machine) with status 0.
term() {
    kill -TERM $zuvi_pid
    for _ in $(seq 1 100); do kill -0 $zuvi_pid 2>/dev/null || break; sleep 0.1; done
    kill -0 $zuvi_pid 2>/dev/null && fail "$1: still running 10 s after SIGTERM"
    wait $zuvi_pid
    rc=$?
    zuvi_pid=""
    [ $rc -eq 0 ] || fail "$1: exit status $rc"
}
# Each failed write on one line of standard error, the call history written, Logout sent.
check_end() {
    for f in "$data/exit.ini" "$account/zuvi.ini" "$account/contact"; do
        grep -qx "zuvi: 无法写入文件 $f" "$home/err" || fail "$1: no line for $f on stderr: $(cat "$home/err")"
    done
    [ "$(grep -c '无法写入文件' "$home/err")" -eq 3 ] || fail "$1: stderr: $(cat "$home/err")"
    [ "$(stat -c %Y "$account/call")" -gt 978307200 ] || fail "$1: the call history was not written"
    curl -s "http://$sim/_sim/log" | grep -q 'r=Pc/Logout' || fail "$1: no Logout sent"
}

# 1. The session ends (SIGTERM) while the user is away: no box, the program ends.
start "SIGTERM"
block_files
curl -s -d '' "http://$sim/_sim/reset" >/dev/null
term "SIGTERM"
check_end "SIGTERM"
echo "ok: SIGTERM with three unwritable files: ended within 10 s, three lines on stderr, call written, Logout sent"

# 2. "退出" from the main menu: the user is at the program, so the first failure's box shows and
# stays; a SIGTERM then closes it and the shut-down goes on to its end.
start "退出"
block_files
curl -s -d '' "http://$sim/_sim/reset" >/dev/null
click $((mx + 181)) $((my + 13))
sleep 0.5
for _ in 1 2 3 4 5 6 7 8; do xdotool key Down; sleep 0.1; done
xdotool key Return
for _ in $(seq 1 50); do box_shown && break; sleep 0.1; done
box_shown || fail "退出: no message box for the failed write"
sleep 2
box_shown || fail "退出: the box went by itself"
kill -0 $zuvi_pid 2>/dev/null || fail "退出: the program ended with the box unanswered"
echo "ok: 退出: the write error's box is shown and waits for the user"
term "退出, then SIGTERM"
check_end "退出, then SIGTERM"
echo "ok: SIGTERM at the shown box: ended within 10 s, three lines on stderr, call written, Logout sent"
exit 0
