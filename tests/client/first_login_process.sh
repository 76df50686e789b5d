#!/usr/bin/env bash
# The program as a process, logged in automatically against the service simulator (under Xvfb):
# the first login of an account (no "contact" file) creates the file empty and shows the contact
# grid, its titles and no contact; an existing "contact" without a contact line shows the
# placeholder grid ("暂无记录"). Told from the screen: the grids part their title columns at
# different places, and only the placeholder has text in its first row.
# Usage: first_login_process.sh <zuvi> <zuvi-service-sim> <fixture>
set -u
zuvi=$1 simexe=$2 fixture=$3
. "$(dirname "$0")/../support/program_home.sh"
program_home zuvi-first-login
trap 'kill $zuvi_pid $sim_pid 2>/dev/null; rm -rf "$home"' EXIT
zuvi_pid="" sim_pid=""

sim_with_remembered_account "$simexe" "$fixture"
account=$XDG_DATA_HOME/zuvi/$phone

# The contact tab (panel at 1,122 of the main window, 252 x 127) as the screen shows it:
# "contacts" for the contact grid (title columns parted at 118, its first row without text),
# "placeholder" for the placeholder grid (parted at 124, text in its first row).
shown_grid() {
    local tab=$home/tab.png sep118 sep124 text
    import -window root -crop "252x127+$(($1 + 1))+$(($2 + 122))" +repage "$tab" 2>/dev/null || return 1
    sep118=$(convert "$tab" -format '%[fx:p{118,8}.r < 0.9 ? 1 : 0]' info:)
    sep124=$(convert "$tab" -format '%[fx:p{124,8}.r < 0.9 ? 1 : 0]' info:)
    # Light pixels on the selected (blue) first row: its text.
    text=$(convert "$tab" -crop 110x20+2+20 +repage -fx 'r > 0.6 ? 1 : 0' -format '%[fx:round(mean * w * h)]' info:)
    if [ "$sep118$sep124" = 10 ] && [ "$text" -eq 0 ]; then
        echo contacts
    elif [ "$sep118$sep124" = 01 ] && [ "$text" -gt 20 ]; then
        echo placeholder
    else
        echo "unknown (columns at 118: $sep118, at 124: $sep124; light pixels in the first row: $text)"
    fi
}
# Starts the program, waits for the main window and tells the grid it shows.
run() {
    "$zuvi" 2>"$home/err" &
    zuvi_pid=$!
    local main
    main=$(wait_window 262x510) || fail "$1: no main window after the automatic login"
    set -- $main
    sleep 1
    grid=$(shown_grid "$2" "$3")
    kill -TERM $zuvi_pid
    for _ in $(seq 1 100); do kill -0 $zuvi_pid 2>/dev/null || break; sleep 0.1; done
    wait $zuvi_pid
    zuvi_pid=""
}

# 1. First login: no account folder yet.
[ ! -e "$account" ] || fail "the account folder exists before the first login"
run "first login"
[ -f "$account/contact" ] || fail "first login: no contact file created"
[ ! -s "$account/contact" ] || fail "first login: the contact file is not empty"
[ "$grid" = contacts ] || fail "first login: the contact tab shows $grid, not the contact grid"
echo "ok: first login: the contact file created empty, the contact grid shown (titles, no contact)"

# 2. The next login: the file exists and holds no contact line.
run "empty contact file"
[ "$grid" = placeholder ] || fail "empty contact file: the contact tab shows $grid, not the placeholder"
echo "ok: a contact file without a contact: the placeholder grid"
exit 0
