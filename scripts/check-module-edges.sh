#!/usr/bin/env bash
# Lists each module's quoted includes in src/ and fails on an edge the layering does not allow,
# naming the file and line. Layers from the bottom: platform (os beneath ui, net and audio, which
# do not reach each other), sip, skin, client core, voicetest, client windows. A module may
# include its own headers and those of the layers beneath it.
#   scripts/check-module-edges.sh [--list] [ROOT]
# --list also prints every edge between modules; ROOT is the tree whose src/ is read (default:
# this repository).
set -euo pipefail
list=0
if [ "${1:-}" = --list ]; then
    list=1
    shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) | sort >"${TMPDIR:-/tmp}/zuvi-edges.$$"
trap 'rm -f "${TMPDIR:-/tmp}/zuvi-edges.$$"' EXIT

awk -v list="$list" '
# The module of a path under src/, or "" outside every module.
function module(p) {
    if (p ~ /^src\/platform\/(os|ui|net|audio)\//) { split(p, a, "/"); return "platform/" a[3] }
    if (p ~ /^src\/sip\//) return "sip"
    if (p ~ /^src\/skin\//) return "skin"
    if (p ~ /^src\/client\/core\//) return "client core"
    if (p ~ /^src\/client\//) return "client windows"
    if (p ~ /^src\/voicetest\//) return "voicetest"
    return ""
}
# Whether module from may include module to.
function allowed(from, to) {
    if (from == to || to == "platform/os") return 1
    if (from ~ /^platform\// && to ~ /^platform\//) return 0
    return rank[to] <= rank[from]
}
# a/b/../c -> a/c, a/./b -> a/b
function normal(p,    n, parts, out, i, k) {
    n = split(p, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == ".." && k > 0) { k--; continue }
        out[++k] = parts[i]
    }
    p = ""
    for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
    return p
}
BEGIN {
    rank["platform/os"] = 0; rank["platform/ui"] = 0; rank["platform/net"] = 0; rank["platform/audio"] = 0
    rank["sip"] = 1; rank["skin"] = 2; rank["client core"] = 3; rank["voicetest"] = 4; rank["client windows"] = 5
}
FNR == NR { exists[$0] = 1; files[++nfiles] = $0; next }
END {
    bad = 0
    for (f = 1; f <= nfiles; f++) {
        file = files[f]; from = module(file)
        if (from == "") continue
        dir = file; sub(/\/[^\/]*$/, "", dir)
        line = 0
        while ((getline text < file) > 0) {
            line++
            if (text !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
            inc = text; sub(/^[ \t]*#[ \t]*include[ \t]*"/, "", inc); sub(/".*$/, "", inc)
            # The binding a module generates from its own layout (build tree).
            if (inc ~ /^forms\/[^\/]*\.form\.h$/) continue
            target = normal(dir "/" inc)
            if (!(target in exists)) target = normal("src/" inc)
            if (!(target in exists)) {
                printf "%s:%d: include \"%s\" names no file of src/\n", file, line, inc
                bad++
                continue
            }
            to = module(target)
            if (to != from && list) edges[from " -> " to]++
            if (!allowed(from, to)) {
                printf "%s:%d: %s includes %s (%s): against the layering\n", file, line, from, inc, to
                bad++
            }
        }
        close(file)
    }
    if (list) for (e in edges) printf "edge %s (%d)\n", e, edges[e]
    if (bad) { printf "module edges: %d include(s) against the layering\n", bad; exit 1 }
    print "module edges: every include follows the layering"
}' "${TMPDIR:-/tmp}/zuvi-edges.$$"
