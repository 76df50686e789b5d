#!/usr/bin/env bash
# The program as a process with hostile files in its data folder: named pipes in place of its files
# are read as unreadable, the windows come up and SIGTERM ends the program; long list files (a
# million calls, 100 000 devices and contacts) load without freezing the start.
# Usage: data_files_process.sh <zuvi> <zuvi-service-sim> <fixture>   (under Xvfb)
set -u
zuvi=$1 simexe=$2 fixture=$3
. "$(dirname "$0")/../support/program_home.sh"
program_home zuvi-fifo
trap 'kill -9 $zuvi_pid 2>/dev/null; kill $sim_pid 2>/dev/null; rm -rf "$home"' EXIT
zuvi_pid="" sim_pid=""

# Ends the program with SIGTERM; fails when it is still there after 20 s.
term() {
    kill -TERM $zuvi_pid
    for _ in $(seq 1 200); do kill -0 $zuvi_pid 2>/dev/null || { wait $zuvi_pid; return 0; }; sleep 0.1; done
    fail "$1: still running 20 s after SIGTERM"
}

# 1. Before any login (no service): the data folder's files and the store.
data=$XDG_DATA_HOME/zuvi
mkdir -p "$data" "$XDG_CONFIG_HOME/zuvi"
for f in users login.ini contact call zuvi.ini exit.ini audiotest.ini audio.input audio.output ad.jpg; do
    mkfifo "$data/$f"
done
mkfifo "$XDG_CONFIG_HOME/zuvi/store.json"
"$zuvi" 2>"$home/err1" &
zuvi_pid=$!
wait_window 261x510 >/dev/null || fail "no login form with pipes in the data folder"
echo "ok: the login form is shown"
term "before a login"
echo "ok: SIGTERM ends the program"

# 2. Logged in automatically: the account's files.
rm -rf "$data" "$XDG_CONFIG_HOME/zuvi"
sim_with_remembered_account "$simexe" "$fixture"
mkdir -p "$data/$phone"
for f in contact call zuvi.ini login.ini audio.input audio.output; do
    mkfifo "$data/$phone/$f"
done
"$zuvi" 2>"$home/err2" &
zuvi_pid=$!
for _ in $(seq 1 150); do
    window 262x510 >/dev/null || window 261x510 >/dev/null && break
    sleep 0.1
done
window 262x510 >/dev/null || window 261x510 >/dev/null || fail "no window with pipes in the account folder"
sleep 1
echo "ok: a window is shown after the login"
term "after a login"
echo "ok: SIGTERM ends the program"

# 3. Long lists: the main window comes up with them (the bound only catches a freeze; the lists
# once took minutes to fill).
kill $sim_pid 2>/dev/null
rm -rf "$data" "$XDG_CONFIG_HOME/zuvi"
sim_with_remembered_account "$simexe" "$fixture"
mkdir -p "$data/$phone"
seq 1 1000000 | awk '{printf "13900000001 00:00:0%d 2026-01-01 12:00:00\r\n", $1 % 10}' >"$data/$phone/call"
seq 1 100000 | awk '{printf "n%d=139%08d\r\n", ($1 * 7919) % 100003, $1}' >"$data/$phone/contact"
seq 1 100000 | awk '{printf "dev%d\r\n", $1}' >"$data/audio.input"
cp "$data/audio.input" "$data/audio.output"
cp "$data/audio.input" "$data/$phone/audio.input"
"$zuvi" 2>"$home/err3" &
zuvi_pid=$!
for _ in $(seq 1 600); do window 262x510 >/dev/null && break; sleep 0.1; done
window 262x510 >/dev/null || fail "no main window within 60 s with long list files"
echo "ok: the main window is shown with long lists"
term "with long lists"
[ "$(head -c 2 "$data/$phone/call")" = "13" ] || fail "call file not kept"
echo "ok: SIGTERM ends the program"
exit 0
