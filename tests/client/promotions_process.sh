#!/usr/bin/env bash
# The program as a process against the service simulator (under Xvfb): a typed login sends the
# Activity request once, the page fills, the banner picture lands in the data folder as "ad.jpg"
# and opens the element's link; at the next start both forms show that banner before any fetch.
# Then what must not break it: a redirect without a picture, a list of 3 000 elements whose
# banners never answer, an "ad.jpg" that does not decode (set aside, the automatic login goes on)
# and one of 0 bytes (the main window's area stays clickable, the login form's hidden).
# Usage: promotions_process.sh <zuvi executable> <zuvi-service-sim executable> [screenshot folder]
set -u
zuvi=$1
simexe=$2
shots=${3:-}
. "$(dirname "$0")/../support/program_home.sh"
program_home zuvi-promotions
trap 'kill $zuvi_pid $sim_pid 2>/dev/null; rm -rf "$home"' EXIT
zuvi_pid=
data=$XDG_DATA_HOME/zuvi

"$simexe" --port 0 >"$home/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do grep -q listening "$home/sim.out" && break; sleep 0.05; done
sim=$(sed -n 's/^listening on //p' "$home/sim.out")
[ -n "$sim" ] || fail "simulator did not start"
export ZUVI_API_HOST=$sim ZUVI_API2_HOST=$sim ZUVI_SITE_ROOT=http://site.test
link="http://$sim/activity.html"

actions() { curl -s "http://$sim/_sim/log" | sed -n 's/.*"query":"r=Pc\/\([A-Za-z]*\).*/\1/p'; }
count() { actions | grep -cx "$1"; }
# A shown window of the given size: "id left top".
window() {
    for _ in $(seq 1 100); do
        for w in $(xwininfo -root -tree 2>/dev/null |
            sed -n "s/^ *\(0x[0-9a-f]*\) .*(\"zuvi\" \"[^\"]*\")  *$1+[-0-9]*+[-0-9]*  *+\([-0-9]*\)+\([-0-9]*\).*/\1:\2:\3/p"); do
            if xwininfo -id "${w%%:*}" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                echo "${w//:/ }"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}
# The banner's middle (1, 451; 254 x 58) is the simulator's blue picture, not the background.
banner_blue() {
    import -window root "$home/screen.png" 2>/dev/null || return 1
    local rgb
    rgb=$(convert "$home/screen.png" -format "%[fx:int(255*p{$(($1 + 128)),$(($2 + 480))}.r)] %[fx:int(255*p{$(($1 + 128)),$(($2 + 480))}.b)]" info:)
    set -- $rgb
    [ "$2" -gt $(($1 + 60)) ]
}
shot() { [ -n "$shots" ] && cp "$home/screen.png" "$shots/$1"; }
# The promotions page (Memo1: 1, 122; 255 x 323) of the main window at LEFT TOP, after a click on
# its tab ("优惠活动"), holds text: some of its pixels are dark.
page_has_text() {
    xdotool mousemove $(($1 + 226)) $(($2 + 108)) click 1
    sleep 0.5
    import -window root "$home/screen.png" 2>/dev/null || return 1
    local dark
    dark=$(convert "$home/screen.png" -crop "240x300+$(($1 + 5))+$(($2 + 130))" +repage -colorspace Gray \
        -threshold 50% -negate -format "%[fx:int(mean*w*h)]" info:)
    [ "$dark" -gt 50 ]
}
# The pictures asked for since the last start().
pictures() { curl -s "http://$sim/_sim/pictures" | tail -n +$((asked + 1)); }
set_picture() { curl -s --data-binary "${3:-x}" "http://$sim/_sim/picture?name=$1&$2" >/dev/null; }
autologin() {
    sed -i "/^\[switch3\]/,/^login=/ s/^login=[01]/login=$1/" "$ini"
    grep -A1 '^\[switch3\]' "$ini" | grep -q "^login=$1" || fail "automatic login not switched to $1: $(cat "$ini")"
}
start() {
    asked=$(curl -s "http://$sim/_sim/pictures" | wc -l)
    : >"$home/urls.log"
    : >"$home/msgbox.log"
    "$zuvi" &
    zuvi_pid=$!
}
stop() {
    kill $zuvi_pid
    wait $zuvi_pid 2>/dev/null
    zuvi_pid=
}
typed_login() {
    xdotool mousemove $(($1 + 100)) $(($2 + 255)) click 1
    xdotool key Return
}

# First run: the login typed by the user.
"$zuvi" &
zuvi_pid=$!
set -- $(window 261x510) || fail "no login form"
login_x=$2 login_y=$3
banner_blue $login_x $login_y && fail "a banner before any download"
sleep 0.3
xdotool mousemove $((login_x + 100)) $((login_y + 200)) click 1
xdotool type --delay 20 13800000001
xdotool mousemove $((login_x + 100)) $((login_y + 255)) click 1
xdotool type --delay 20 zuvi1234
xdotool key Return
set -- $(window 262x510) || fail "no main window after the login"
main_x=$2 main_y=$3
for _ in $(seq 1 100); do [ -s "$data/ad.jpg" ] && break; sleep 0.1; done
[ -s "$data/ad.jpg" ] || fail "no ad.jpg in the data folder"
cmp -s "$data/ad.jpg" <(curl -s "http://$sim/_sim/banner.jpg") || fail "ad.jpg is not the served picture"
echo "ok: the banner picture is the data folder's ad.jpg"
sleep 1.5
[ "$(count Activity)" = 1 ] || fail "Activity sent $(count Activity) times"
echo "ok: one Activity request after the login"
banner_blue $main_x $main_y || fail "main window without the banner"
shot promotions-main.png
echo "ok: the main window shows the banner"
page_has_text $main_x $main_y || fail "the promotions page is empty"
shot promotions-page.png
echo "ok: the promotions tab shows the page"
xdotool mousemove $((main_x + 128)) $((main_y + 480)) click 1
sleep 0.5
grep -qx "$link" "$home/urls.log" 2>/dev/null || fail "banner click opened: $(cat "$home/urls.log" 2>/dev/null)"
echo "ok: a click on the banner opens the element's link"
kill $zuvi_pid
wait $zuvi_pid 2>/dev/null
zuvi_pid=

# Second run: no automatic login, and the service refuses the Activity list.
ini=$data/13800000001/login.ini
sed -i '/^\[switch3\]/,/^login=/ s/^login=1/login=0/' "$ini"
grep -A1 '^\[switch3\]' "$ini" | grep -q '^login=0' || fail "automatic login not switched off: $(cat "$ini")"
curl -s -d '' "http://$sim/_sim/fault?action=Activity&mode=refuse" >/dev/null
: >"$home/urls.log"
"$zuvi" &
zuvi_pid=$!
set -- $(window 261x510) || fail "no login form at the second start"
login_x=$2 login_y=$3
sleep 1.5
[ "$(count Login)" = 1 ] || fail "the second start logged in by itself"
banner_blue $login_x $login_y || fail "login form without the banner at the next start"
shot promotions-login.png
echo "ok: the login form shows the banner at the next start"
xdotool mousemove $((login_x + 128)) $((login_y + 480)) click 1
sleep 0.5
grep -qx "http://site.test" "$home/urls.log" 2>/dev/null || fail "login banner click opened: $(cat "$home/urls.log" 2>/dev/null)"
echo "ok: before any fetch the banner opens the site"
xdotool mousemove $((login_x + 100)) $((login_y + 255)) click 1
xdotool key Return
set -- $(window 262x510) || fail "no main window at the second login"
sleep 0.5
banner_blue $2 $3 || fail "main window without the banner at the next start"
echo "ok: the main window shows the banner at the next start"
page_has_text $2 $3 && fail "a page although the service refused the list"
echo "ok: a refused list leaves the page empty"
[ ! -s "$home/msgbox.log" ] || fail "message boxes: $(cat "$home/msgbox.log")"
stop
curl -s -d '' "http://$sim/_sim/reset" >/dev/null
cp "$data/ad.jpg" "$home/good.jpg"

# A banner address that answers 302 with an HTML page and no picture: ad.jpg stays, no message.
curl -s --data-binary '{"ret":0,"c":[{"is_index_pc":"1","pic":"http://{HOST}/_sim/pic/moved.jpg","link":"http://moved.test/","title":"M","content":"m"}]}' \
    "http://$sim/_sim/activity" >/dev/null
set_picture moved.jpg "mode=status&code=302" "<html>moved elsewhere</html>"
start
set -- $(window 261x510) || fail "redirect: no login form"
sleep 1
typed_login $2 $3
set -- $(window 262x510) || fail "redirect: no main window"
for _ in $(seq 1 100); do pictures | grep -qx moved.jpg && break; sleep 0.1; done
sleep 1.5
pictures | grep -qx moved.jpg || fail "redirect: the picture was not asked for"
cmp -s "$data/ad.jpg" "$home/good.jpg" || fail "redirect: ad.jpg was replaced"
[ ! -s "$home/msgbox.log" ] || fail "redirect: message boxes: $(cat "$home/msgbox.log")"
banner_blue $2 $3 || fail "redirect: the main window lost its banner"
page_has_text $2 $3 || fail "redirect: the page is empty"
echo "ok: a 302 without a picture leaves ad.jpg and the banner, no message, the page filled"
stop

# 3 000 elements, every tenth a banner whose picture never answers, the web bound 3 s: the page
# fills and the window answers within a bound no longer than one request (generous here), and
# only the front-most picture is asked for.
python3 - "$home/list.json" <<'EOF'
import json, sys
c = [{"is_index_pc": "1" if i % 10 == 0 else "0", "pic": "http://{HOST}/_sim/pic/hang%d.jpg" % i if i % 10 == 0 else "",
      "link": "", "title": "T%d" % i, "content": "x" * 40} for i in range(3000)]
open(sys.argv[1], "w").write(json.dumps({"ret": 0, "c": c}))
EOF
curl -s --data-binary @"$home/list.json" -H "Content-Type: application/json" "http://$sim/_sim/activity" >/dev/null
for i in $(seq 0 10 2990); do set_picture "hang$i.jpg" "mode=hang&ms=60000"; done
curl -s -d '' "http://$sim/_sim/reset" >/dev/null
export ZUVI_HTTP_TIMEOUT_MS=3000
start
set -- $(window 261x510) || fail "long list: no login form"
sleep 1
typed_login $2 $3
set -- $(window 262x510) || fail "long list: no main window"
for _ in $(seq 1 100); do [ -n "$(pictures)" ] && break; sleep 0.1; done
begun=$(date +%s)
page_has_text $2 $3 || fail "long list: the page is empty"
took=$(($(date +%s) - begun))
[ "$took" -le 30 ] || fail "long list: the window was frozen $took s"
[ "$(pictures)" = "hang0.jpg" ] || fail "long list: pictures asked for: $(pictures | tr '\n' ' ') (after $asked: $(curl -s "http://$sim/_sim/pictures" | tr '\n' ' '))"
cmp -s "$data/ad.jpg" "$home/good.jpg" || fail "long list: ad.jpg was replaced"
[ ! -s "$home/msgbox.log" ] || fail "long list: message boxes: $(cat "$home/msgbox.log")"
echo "ok: 3 000 elements with silent banners: only the front-most picture asked for, the page filled"
stop
unset ZUVI_HTTP_TIMEOUT_MS
curl -s -d '' "http://$sim/_sim/activity" >/dev/null

# An ad.jpg that does not decode (a JPEG header over garbage, a PNG): set aside without a message, and the
# remembered account logs in by itself.
autologin 1
{ head -c 20 "$home/good.jpg"; head -c 2000 /dev/zero | tr '\0' x; } >"$home/cut.jpg"
convert -size 40x10 xc:red "$home/bad.png"
for bad in cut.jpg bad.png; do
    cp "$home/$bad" "$data/ad.jpg"
    start
    set -- $(window 262x510) || fail "$bad: no automatic login"
    sleep 0.5
    [ ! -s "$home/msgbox.log" ] || fail "$bad: message boxes: $(cat "$home/msgbox.log")"
    cmp -s "$data/ad.jpg.unreadable" "$home/$bad" || fail "$bad: not set aside"
    stop
    echo "ok: $bad as ad.jpg: set aside, no message, the automatic login went on"
done

# An ad.jpg of 0 bytes: deleted; the login form's banner is hidden, the main window's area empty
# but clickable (the list refused, so it opens the site).
autologin 0
curl -s -d '' "http://$sim/_sim/fault?action=Activity&mode=refuse" >/dev/null
: >"$data/ad.jpg"
start
set -- $(window 261x510) || fail "0 bytes: no login form"
sleep 1.5
[ ! -e "$data/ad.jpg" ] || fail "0 bytes: ad.jpg not deleted"
xdotool mousemove $(($2 + 128)) $(($3 + 480)) click 1
sleep 0.5
[ ! -s "$home/urls.log" ] || fail "0 bytes: the login form's banner opened $(cat "$home/urls.log")"
typed_login $2 $3
set -- $(window 262x510) || fail "0 bytes: no main window"
sleep 0.5
xdotool mousemove $(($2 + 128)) $(($3 + 480)) click 1
sleep 0.5
grep -qx "http://site.test" "$home/urls.log" 2>/dev/null || fail "0 bytes: the main window's banner opened: $(cat "$home/urls.log")"
[ ! -s "$home/msgbox.log" ] || fail "0 bytes: message boxes: $(cat "$home/msgbox.log")"
echo "ok: 0 bytes: deleted, the login form's banner hidden, the main window's area opens the site"
stop
exit 0
