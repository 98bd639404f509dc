#!/usr/bin/env bash
# format.sh [--check]: formats the tree's C++ sources by its .clang-format; with --check
# it changes nothing and fails, naming the lines, when a file is not so formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [[ ${1:-} == --check ]]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  # Twice: the first pass can rewrap a table whose trailing comments only the second aligns.
  clang-format -i "${files[@]}"
  clang-format -i "${files[@]}"
fi
