#!/usr/bin/env bash
# The program as a process with named pipes in place of its files: each is read as unreadable, the
# windows come up, and SIGTERM ends the program.
# Usage: data_fifo_process.sh <zuvi> <zuvi-service-sim> <fixture>   (under Xvfb)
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
exit 0
