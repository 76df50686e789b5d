#!/usr/bin/env bash
# The program as a process, logged in automatically against the service simulator (under Xvfb):
# the add button opens 添加联系人 empty, OK appends the contact to the list and the file "contact"
# and the service receives the upload; "编辑" on the listed contact opens 编辑联系人 with its line
# and OK replaces that line, also when another row is selected while the dialog is open; a name
# GBK cannot hold is still listed after the program is ended and started again.
# Usage: contacts_process.sh <zuvi> <zuvi-service-sim> <fixture> [screenshot folder]
set -u
zuvi=$1 simexe=$2 fixture=$3 shots=${4:-}
. "$(dirname "$0")/../support/program_home.sh"
program_home zuvi-contacts
trap 'kill $zuvi_pid $sim_pid 2>/dev/null; rm -rf "$home"' EXIT
zuvi_pid="" sim_pid=""

sim_with_remembered_account "$simexe" "$fixture"

"$zuvi" &
zuvi_pid=$!

shot() { [ -n "$shots" ] && import -window root "$shots/$1.png"; }
# The Chinese characters typed below get spare keycodes of their own, bound while the program is
# connected (the server resets its keymap when its last client leaves). Without them xdotool
# binds a keycode for each character and unbinds it right after the key, and a key the program
# reads after the unbinding comes out lost.
bind_keys() {
    local LC_ALL=C.UTF-8 chars=$1 i=0 code
    for code in $(xmodmap -pke | awk 'NF == 3 && $2 > 8 {print $2}'); do
        [ $i -lt ${#chars} ] || break
        xmodmap -e "keycode $code = $(printf 'U%04X' "'${chars:i:1}")"
        i=$((i + 1))
    done
    [ $i -eq ${#chars} ] || fail "no spare keycodes for $chars"
}
uploads() { curl -s "http://$sim/_sim/uploads"; }
# The file "contact" as text: GBK, or UTF-8 after its byte-order mark.
contact_file() {
    local f=$XDG_DATA_HOME/zuvi/$phone/contact
    if [ "$(head -c 3 "$f" | od -An -tx1 | tr -d ' ')" = efbbbf ]; then
        tail -c +4 "$f" | tr -d '\r'
    else
        iconv -f GBK -t UTF-8 "$f" | tr -d '\r'
    fi
}
# Ends the program as a session's end does (the shut-down of "退出": the lists are written).
end_program() {
    kill -TERM $zuvi_pid
    for _ in $(seq 1 100); do kill -0 $zuvi_pid 2>/dev/null || { wait $zuvi_pid; return 0; }; sleep 0.1; done
    fail "still running after SIGTERM"
}

main=$(wait_window 262x510) || fail "no main window after the automatic login"
set -- $main
mx=$2 my=$3
bind_keys "王五一赵六"
sleep 0.5
echo "ok: logged in, main window at $mx,$my"

# The add button of the dial area (panel at 2,252; button at 18,63, 37 x 32).
click $((mx + 2 + 18 + 18)) $((my + 252 + 63 + 16))
add=$(wait_window 345x212) || fail "no add dialog"
set -- $add
addid=$1 ax=$2 ay=$3
shot add-dialog-empty
click $((ax + 112 + 90)) $((ay + 59 + 12))
xdotool type --delay 60 "王五"
click $((ax + 112 + 90)) $((ay + 105 + 12))
xdotool type --delay 60 "13900000005"
sleep 0.3
shot add-dialog-typed
click $((ax + 172 + 38)) $((ay + 168 + 18))
gone "$addid" || fail "add dialog still open after OK"
echo "ok: add dialog closed after OK"
[ "$(contact_file)" = "王五=13900000005" ] || fail "contact file: $(contact_file)"
echo "ok: contact file holds 王五=13900000005"
uploads | grep -q '"PL":"13900000005,%E7%8E%8B%E4%BA%94,","error":""' || fail "upload: $(uploads)"
curl -s "http://$sim/_sim/log" | grep -q 'name=\\"PL\\"\\r\\nContent-Type: text/plain\\r\\nContent-Transfer-Encoding: quoted-printable\\r\\n\\r\\n13900000005,%E7%8E%8B%E4%BA%94,\\r\\n--' ||
    fail "PL part not as specified"
echo "ok: the service received PL 13900000005,%E7%8E%8B%E4%BA%94,"
shot main-after-add

# The listed number in the dial edit (panel at 2,252; edit at 54,63, 146 x 31), then "编辑"
# from the menu of the contact's row (the first under the list's title row; second entry).
click $((mx + 2 + 54 + 70)) $((my + 252 + 63 + 15))
xdotool type --delay 60 "13900000005"
click $((mx + 1 + 60)) $((my + 122 + 30)) 3
sleep 0.3
shot contact-menu
xdotool key Down Down Return
edit=$(wait_window 345x212) || fail "no edit dialog"
set -- $edit
editid=$1 ex=$2 ey=$3
shot edit-dialog
click $((ex + 112 + 90)) $((ey + 59 + 12))
xdotool key End
sleep 0.2
xdotool type --delay 60 "一"
sleep 0.3
click $((ex + 172 + 38)) $((ey + 168 + 18))
gone "$editid" || fail "edit dialog still open after OK"
echo "ok: edit dialog closed after OK"
uploads | grep -q '"PL":"13900000005,%E7%8E%8B%E4%BA%94%E4%B8%80,","error":""' || fail "edit upload: $(uploads)"
echo "ok: the service received the edited contact"
[ "$(contact_file)" = "王五=13900000005" ] || fail "the edit wrote the contact file: $(contact_file)"
echo "ok: the edit leaves the file until the next write"
shot main-after-edit

# The next write of the list (a second addition) carries the edited line, in its place.
click $((mx + 2 + 18 + 18)) $((my + 252 + 63 + 16))
add=$(wait_window 345x212) || fail "no add dialog the second time"
set -- $add
click $(($2 + 112 + 90)) $(($3 + 59 + 12))
xdotool type --delay 60 "赵六"
click $(($2 + 112 + 90)) $(($3 + 105 + 12))
xdotool type --delay 60 "13900000006"
click $(($2 + 172 + 38)) $(($3 + 168 + 18))
gone "$1" || fail "second add dialog still open"
[ "$(contact_file | tr '\n' ' ')" = "王五一=13900000005 赵六=13900000006 " ] || fail "contact file after the second add: $(contact_file) $(cat "$home/msgbox.log" 2>/dev/null)"
echo "ok: the file now holds the edited line and the new one, in order"
[ ! -s "$home/msgbox.log" ] || fail "message boxes: $(cat "$home/msgbox.log")"

# "编辑" on the first row; while the dialog is open the second row is clicked; OK replaces the
# first contact and leaves the second.
click $((mx + 1 + 60)) $((my + 122 + 30)) 3
sleep 0.3
xdotool key Down Down Return
edit=$(wait_window 345x212) || fail "no edit dialog the second time"
set -- $edit
editid=$1 ex=$2 ey=$3
click $((ex + 112 + 90)) $((ey + 59 + 12))
xdotool key End
xdotool type --delay 60 "a"
# The dialog covers the list: moved aside first; the second row lies below the first.
xdotool windowmove "$editid" 480 300
sleep 0.5
ex=480 ey=300
click $((mx + 1 + 60)) $((my + 122 + 30 + 20))
sleep 0.3
shot main-other-row-selected
click $((ex + 172 + 38)) $((ey + 168 + 18))
gone "$editid" || fail "edit dialog still open after the second OK"
end_program
[ "$(contact_file | tr '\n' ' ')" = "王五一a=13900000005 赵六=13900000006 " ] ||
    fail "the edit did not replace the contact it was opened for: $(contact_file)"
echo "ok: the edit replaced the contact it was opened for, the selected one stays"

# A name GBK cannot hold ("한국"): added, the program ended and started again, still listed.
"$zuvi" &
zuvi_pid=$!
main=$(wait_window 262x510) || fail "no main window after the restart"
set -- $main
mx=$2 my=$3
bind_keys "한국"
sleep 0.5
click $((mx + 2 + 18 + 18)) $((my + 252 + 63 + 16))
add=$(wait_window 345x212) || fail "no add dialog after the restart"
set -- $add
click $(($2 + 112 + 90)) $(($3 + 59 + 12))
xdotool type --delay 60 "한국"
click $(($2 + 112 + 90)) $(($3 + 105 + 12))
xdotool type --delay 60 "13900000007"
click $(($2 + 172 + 38)) $(($3 + 168 + 18))
gone "$1" || fail "add dialog still open after adding 한국"
contact_file | grep -qx "한국=13900000007" || fail "한국 not in the file: $(contact_file)"
end_program
"$zuvi" &
zuvi_pid=$!
wait_window 262x510 >/dev/null || fail "no main window after the second restart"
sleep 0.5
end_program
contact_file | grep -qx "한국=13900000007" || fail "한국 lost after a restart: $(contact_file)"
echo "ok: 한국 is kept across a restart"
[ ! -s "$home/msgbox.log" ] || fail "message boxes: $(cat "$home/msgbox.log")"
exit 0
