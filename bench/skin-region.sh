#!/usr/bin/env bash
# Median time of SetBitmapWindow over the main-window (262 x 510) and settings (437 x 381)
# skin backgrounds. Usage: bench/skin-region.sh [build dir] [runs]
. "$(dirname "$0")/lib.sh"
runs=${2:-51}
bench_build zuvi-skin-region-bench zuvi_skins
QT_QPA_PLATFORM=offscreen "$build/bench/zuvi-skin-region-bench" "$build/bin" "$runs"
