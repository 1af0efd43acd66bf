#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format makes of it with the project's
# .clang-format, naming each such file. Fix them with:
#   git ls-files -z '*.h' '*.hpp' '*.cpp' '*.cc' | xargs -0 clang-format -i
# Usage: scripts/check-format.sh [FILE...]   (no files: every tracked source)
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is missing; run scripts/install-deps.sh" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -d '' files < <(git ls-files -z '*.h' '*.hpp' '*.cpp' '*.cc')
fi
# Each worker prints the names of the files whose formatted text differs from what is stored.
bad=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P 4 sh -c 'for f; do [ -f "$f" ] || continue; clang-format "$f" | cmp -s - "$f" || echo "$f"; done' sh |
  sort)
if [ -n "$bad" ]; then
  sed 's/$/: not formatted/' <<<"$bad"
  echo "check-format: $(wc -l <<<"$bad") of ${#files[@]} files differ from .clang-format" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"
