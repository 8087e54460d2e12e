#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it
# with the project's .clang-format, naming each such file. Run
# `scripts/check-format.sh --fix` to format them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.inc')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# clang-format names every line it would change as FILE:LINE:COL: error: ...
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$(nproc)" clang-format --dry-run -Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '%s: not formatted (scripts/check-format.sh --fix)\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "Format: all ${#files[@]} C++ files match .clang-format"
