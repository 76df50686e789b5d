#!/usr/bin/env python3
"""Fails, naming file and line, when a source line is wider than the column limit (East Asian wide characters count two columns, as clang-format counts them)."""
import sys
import unicodedata


def width(line):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line.expandtabs(4))


def main():
    limit = int(sys.argv[1])
    bad = 0
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                w = width(line.rstrip("\r\n"))
                if w > limit:
                    print(f"{path}:{number}: {w} columns, more than {limit}", file=sys.stderr)
                    bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
