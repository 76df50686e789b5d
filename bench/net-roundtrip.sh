#!/usr/bin/env bash
# Round trip of one web API GET (RandCode) to the service simulator: median whole-request time
# through the program's HTTP client, beside the curl command's own time_total for the same URL.
# Usage: bench/net-roundtrip.sh [build dir] [runs]
. "$(dirname "$0")/lib.sh"
runs=${2:-201}
bench_build zuvi-net-bench zuvi-service-sim
bench_work zuvi-net-roundtrip
bench_sip_fixture
bench_sim
url="http://$api/m2/index.php?r=Pc/RandCode&Flag=160000"
echo "URL $url, $runs runs"
"$build/bench/zuvi-net-bench" "$url" "$runs"
: >"$work/curl"
for _ in $(seq 1 "$runs"); do
    curl -s -o /dev/null --noproxy '*' -A 'Mozilla/3.0 (compatible; Indy Library)' -w '%{time_total}\n' "$url" >>"$work/curl"
done
sort -n "$work/curl" | awk '{ v[NR] = $1 * 1000 } END { printf "curl command, time_total       median %.3f ms  min %.3f ms\n", v[int(NR / 2) + 1], v[1] }'
