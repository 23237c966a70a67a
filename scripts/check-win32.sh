#!/usr/bin/env bash
# Syntax-checks the Windows-only sources with the mingw-w64 cross compiler,
# so that they keep compiling although this machine never runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  if ! x86_64-w64-mingw32-g++ -std=c++20 -fsyntax-only -DUNICODE -D_UNICODE -I. "$file"; then
    echo "win32 check failed: $file" >&2
    status=1
  fi
done < <(find core service window -name '*-win32.cpp' | sort)
exit $status
