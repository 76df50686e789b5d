#!/usr/bin/env bash
# The program as a process with its files in hostile states (under Xvfb): a single-instance lock
# that cannot be taken lets it start and says so; an unreadable "users" names the real reason in
# its error box; data files of 2 GiB are unreadable without being read; an account named "usr"
# keeps its password apart from the remembered last account, so the next start logs in by itself;
# folders and files found wider than the user's alone are tightened by the start and the rewrite.
# Usage: files_process.sh <zuvi> <zuvi-service-sim> <fixture> <flock-failure-preload>
set -u
zuvi=$1 simexe=$2 fixture=$3 preload=$4
. "$(dirname "$0")/../support/program_home.sh"
program_home zuvi-files
trap 'kill -9 $zuvi_pid 2>/dev/null; kill $sim_pid 2>/dev/null; rm -rf "$home"' EXIT
zuvi_pid="" sim_pid=""
data=$XDG_DATA_HOME/zuvi

# Ends the program with SIGTERM; fails when it is still there after 20 s.
term() {
    kill -TERM $zuvi_pid
    for _ in $(seq 1 200); do kill -0 $zuvi_pid 2>/dev/null || { wait $zuvi_pid; zuvi_pid=""; return 0; }; sleep 0.1; done
    fail "$1: still running 20 s after SIGTERM"
}
mode() { stat -c %a "$1"; }

# 1. Locking fails (no lock service, ENOLCK = 37): the program starts, and one line says so. Another
# copy may then be running: what looks like an interrupted write of it is left alone.
mkdir -p "$data"
echo partial >"$data/.users.AbC123"
LD_PRELOAD=$preload ZUVI_TEST_FLOCK_ERRNO=37 ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
    "$zuvi" 2>"$home/err1" &
zuvi_pid=$!
wait_window 261x510 >/dev/null || fail "no login form where the lock cannot be taken: $(cat "$home/err1")"
echo "ok: the login form is shown although the lock cannot be taken"
[ "$(grep -c 'cannot lock .*zuvi5.lock' "$home/err1")" -eq 1 ] || fail "no one line on stderr: $(cat "$home/err1")"
echo "ok: stderr: $(grep 'cannot lock' "$home/err1")"
[ -f "$data/.users.AbC123" ] || fail "a temporary was removed without the lock"
echo "ok: temporaries are left alone without the lock"
term "without a lock"

# 2. "users" is a named pipe; the device lists and the voice test's settings are 2 GiB each.
rm -rf "$data"
mkdir -p "$data"
mkfifo "$data/users"
echo partial >"$data/.users.AbC123"
for f in audio.input audio.output audiotest.ini; do truncate -s 2G "$data/$f"; done
"$zuvi" 2>"$home/err2" &
zuvi_pid=$!
wait_window 261x510 >/dev/null || fail "no login form with files of 2 GiB: $(tail -3 "$home/err2")"
sleep 1
kill -0 $zuvi_pid 2>/dev/null || fail "the program ended"
echo "ok: the login form is shown with files of 2 GiB"
[ -e "$data/.users.AbC123" ] && fail "the stale temporary stays although the lock is held"
grep -qx "Cannot open file \"$data/users\". Not a regular file" "$home/msgbox.log" ||
    fail "no reason for the pipe: $(cat "$home/msgbox.log")"
echo "ok: the box says: Cannot open file \"…/users\". Not a regular file"
grep -q "bad_alloc" "$home/msgbox.log" && fail "bad_alloc shown: $(cat "$home/msgbox.log")"
term "with files of 2 GiB"
for f in audio.input audio.output audiotest.ini; do
    [ "$(stat -c %s "$data/$f")" = 2147483648 ] || fail "$f was replaced"
done
echo "ok: no bad_alloc, the large files are left as they were"

# 3. "users" the user cannot read; a device link in its place.
for kind in unreadable device; do
    rm -rf "$data" "$home/msgbox.log"
    mkdir -p "$data"
    if [ $kind = unreadable ]; then
        [ "$(id -u)" = 0 ] && continue # root reads everything
        : >"$data/users"
        chmod 000 "$data/users"
        reason="Permission denied"
    else
        ln -s /dev/null "$data/users"
        reason="Not a regular file"
    fi
    "$zuvi" 2>"$home/err3" &
    zuvi_pid=$!
    wait_window 261x510 >/dev/null || fail "no login form with a $kind users"
    sleep 0.5
    grep -qx "Cannot open file \"$data/users\". $reason" "$home/msgbox.log" ||
        fail "no reason for the $kind file: $(cat "$home/msgbox.log")"
    echo "ok: the box says: Cannot open file \"…/users\". $reason"
    term "with a $kind users"
done

# 4. An account named "Usr", logged in by hand with both switches ticked, in a data folder restored
# at 0755 with a contact file at 0644.
rm -rf "$data" "$home/msgbox.log"
sed 's/"accounts": \[/"accounts": [ { "phone": "Usr", "password": "usrsecret1", "balance": "1.00", "balancemin": "2 分钟", "sip_id": "80009", "sip_pw": "sip80009pw", "plain_checkpm": false, "contacts": [] },/' \
    "$fixture" >"$home/fixture.json"
"$simexe" --port 0 --fixture "$home/fixture.json" >"$home/sim.out" &
sim_pid=$!
for _ in $(seq 1 100); do grep -q listening "$home/sim.out" 2>/dev/null && break; sleep 0.05; done
sim=$(sed -n 's/^listening on \(.*\)$/\1/p' "$home/sim.out")
[ -n "$sim" ] || fail "simulator did not start"
export ZUVI_API_HOST=$sim ZUVI_API2_HOST=$sim
mkdir -p -m 755 "$data" "$data/Usr"
chmod 755 "$data" "$data/Usr"
# Its contact list in GBK behind a UTF-8 mark (as another tool can leave it), its call history in
# UTF-8 without a mark: both come back whole after the rewrite at the exit.
{ printf '\xEF\xBB\xBF'; printf '王五=13900000001\r\n' | iconv -f UTF-8 -t GBK; } >"$data/Usr/contact"
printf '王五 3 秒 2026/01/02 03:04:05\r\n' >"$data/Usr/call"
chmod 644 "$data/Usr/contact" "$data/Usr/call"
"$zuvi" 2>"$home/err4" &
zuvi_pid=$!
login=$(wait_window 261x510) || fail "no login form"
set -- $login
lx=$2 ly=$3
[ "$(mode "$data")" = 700 ] || fail "the data folder is $(mode "$data") after the start"
echo "ok: the data folder is 700 after the start"
click $((lx + 32 + 80)) $((ly + 192 + 9))
xdotool type --delay 40 "Usr"
click $((lx + 32 + 80)) $((ly + 246 + 9))
xdotool type --delay 40 "usrsecret1"
xdotool key Return
wait_window 262x510 >/dev/null || fail "no main window after the login: $(cat "$home/msgbox.log" 2>/dev/null)"
echo "ok: logged in as Usr"
term "after the login"
store=$XDG_CONFIG_HOME/zuvi/store.json
grep -q '"usr": "Usr"' "$store" || fail "the last account is not Usr: $(cat "$store")"
echo "ok: the store keeps the last account: $(tr -d '\n ' <"$store")"
for f in "$data" "$data/Usr"; do [ "$(mode "$f")" = 700 ] || fail "$f is $(mode "$f")"; done
for f in contact call zuvi.ini login.ini; do [ "$(mode "$data/Usr/$f")" = 600 ] || fail "$f is $(mode "$data/Usr/$f")"; done
[ "$(mode "$data/users")" = 600 ] || fail "users is $(mode "$data/users")"
echo "ok: folders 700, files 600 after the login and the exit"
[ "$(iconv -f GBK -t UTF-8 "$data/Usr/contact")" = "$(printf '王五=13900000001\r')" ] ||
    fail "contact rewritten as: $(xxd "$data/Usr/contact" | head -3)"
[ "$(iconv -f GBK -t UTF-8 "$data/Usr/call")" = "$(printf '王五 3 秒 2026/01/02 03:04:05\r')" ] ||
    fail "call history rewritten as: $(xxd "$data/Usr/call" | head -3)"
echo "ok: the contact and the call history keep their Chinese text (now GBK)"

# The next start logs in by itself, with the remembered account and its password.
"$zuvi" 2>"$home/err5" &
zuvi_pid=$!
wait_window 262x510 >/dev/null || fail "no automatic login at the next start (login form: $(window 261x510))"
echo "ok: the next start logs in by itself"
term "after the automatic login"
logins=$(curl -s "http://$sim/_sim/log" | grep 'Pc/Login[^o]' | grep -c 'Usr')
[ "$logins" -ge 2 ] || fail "not two Logins as Usr: $(curl -s "http://$sim/_sim/log")"

# 5. A call history of 2 GiB: unreadable at once (the login reports it, as for any unreadable
# file, and the login form is back), never read nor replaced.
rm -f "$home/msgbox.log"
rm "$data/Usr/call"
truncate -s 2G "$data/Usr/call"
"$zuvi" 2>"$home/err6" &
zuvi_pid=$!
for _ in $(seq 1 100); do [ -s "$home/msgbox.log" ] && break; sleep 0.1; done
grep -qx "Cannot open file \"$data/Usr/call\". File too large" "$home/msgbox.log" ||
    fail "no File too large: $(cat "$home/msgbox.log" 2>/dev/null)"
echo "ok: the box says: Cannot open file \"…/call\". File too large"
wait_window 261x510 >/dev/null || fail "the login form is not back"
echo "ok: the login form is back"
term "with a call history of 2 GiB"
[ "$(stat -c %s "$data/Usr/call")" = 2147483648 ] || fail "the call history was replaced"
echo "ok: the call history is left as it was"
exit 0
