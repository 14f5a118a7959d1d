#!/usr/bin/env bash
# Fails, naming the files, when a tracked C or C++ file is not as clang-format 14 writes it
# with the project's .clang-format. `clang-format -i FILE` rewrites one.
set -euo pipefail
cd "$(dirname "$0")/.."
git rev-parse --git-dir >/dev/null  # the files checked are the tracked ones
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ] || ! "$format" --version | grep -q ' version 14\.'; then
  echo "check-format: clang-format 14 is needed (scripts/setup-deps.sh installs it)" >&2
  exit 1
fi
drift=$(git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
  xargs -0 "$format" --dry-run --Werror 2>&1 | grep -E '^[^ ]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
if [ -n "$drift" ]; then
  echo "check-format: not formatted with clang-format 14:" >&2
  echo "$drift" | sed 's/^/  /' >&2
  exit 1
fi
