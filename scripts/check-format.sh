#!/usr/bin/env bash
# Fails, naming the files, when a tracked C or C++ file differs from .clang-format's layout, or
# naming file and line, when a line is wider than its column limit.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=()
files=()
while IFS= read -r f; do
  files+=("$f")
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files '*.c' '*.cpp' '*.h')
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted (run clang-format -i): %s\n' "${bad[@]}" >&2
  exit 1
fi
limit=$(sed -n 's/^ColumnLimit: *\([0-9]*\).*/\1/p' .clang-format)
python3 scripts/check-columns.py "$limit" "${files[@]}"
echo "format: every C and C++ file follows .clang-format, no line wider than $limit columns"
