#!/usr/bin/env bash
# Checks that the native sources are laid out as .clang-format says, so that a
# change is formatted where it is written. Prints each file that differs and
# ends with status 1 when there is one; `--fix` formats them in place instead.
# A hand-aligned table stays as written between `// clang-format off` and
# `// clang-format on`.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: $clang_format is not installed" >&2
  exit 2
fi
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.hpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.hpp' \
  'tests/*.h' 'bench/*.cpp' 'bench/*.hpp' 'fuzz/*.cpp' 'fuzz/*.hpp')
if [[ ${1:-} == --fix ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "${ZORVANE_JOBS:-2}" "$clang_format" -i --style=file
  exit 0
fi
# Each worker names the files of its share that differ, one whole line each.
differing=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "${ZORVANE_JOBS:-2}" sh -c \
    'for f; do "$0" --dry-run --Werror --style=file "$f" >/dev/null 2>&1 || echo "$f"; done' "$clang_format" |
  sort)
if [[ -n $differing ]]; then
  echo "Not formatted (scripts/check-format.sh --fix formats them):"
  echo "$differing"
  exit 1
fi
echo "${#files[@]} native sources formatted"
