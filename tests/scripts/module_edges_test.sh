#!/usr/bin/env bash
# scripts/check-module-edges.sh on small trees: edges down the layers pass, each edge against
# them fails naming its file and line.
set -euo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-module-edges.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Every module with one header.
make_tree() {
    rm -rf "$work/src"
    for m in platform/os platform/ui platform/net platform/audio sip skin client/core voicetest client; do
        mkdir -p "$work/src/$m"
        echo "// $m" >"$work/src/$m/Header.h"
    done
}

# case: file, its include, expected outcome (pass or fail)
while read -r file include outcome; do
    [ -z "$file" ] && continue
    make_tree
    printf '// a file of the tree\n#include "%s"\n' "$include" >"$work/src/$file"
    if out=$("$check" "$work" 2>&1); then got=pass; else got=fail; fi
    if [ "$got" != "$outcome" ]; then
        echo "FAIL: $file including $include: $got, expected $outcome"
        echo "$out"
        failures=$((failures + 1))
    elif [ "$outcome" = fail ] && ! grep -q "^src/$file:2: " <<<"$out"; then
        echo "FAIL: $file including $include: the report does not name src/$file:2"
        echo "$out"
        failures=$((failures + 1))
    fi
done <<'CASES'
voicetest/Dialog.cpp        client/Header.h          fail
voicetest/Dialog.cpp        client/core/Header.h     pass
voicetest/Dialog.cpp        skin/Header.h            pass
client/Window.cpp           voicetest/Header.h       pass
client/core/Job.cpp         client/Header.h          fail
client/core/Job.cpp         platform/net/Header.h    pass
skin/Button.cpp             client/core/Header.h     fail
skin/Button.cpp             sip/Header.h             pass
sip/Engine.cpp              skin/Header.h            fail
sip/Engine.cpp              platform/os/Header.h     pass
platform/os/File.cpp        platform/ui/Header.h     fail
platform/ui/Form.cpp        platform/net/Header.h    fail
platform/ui/Form.cpp        platform/os/Header.h     pass
platform/net/Http.cpp       sip/Header.h             fail
client/Window.cpp           ../core/Header.h         fail
client/Window.cpp           core/Header.h            pass
client/Window.cpp           client/Missing.h         fail
CASES
[ "$failures" -eq 0 ] && echo "module edges: every case as expected"
exit "$failures"
