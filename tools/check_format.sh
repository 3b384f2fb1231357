#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says (clang-format 14).
#   tools/check_format.sh          list the files that differ (with clang-format's warnings); exit 1 if any
#   tools/check_format.sh --fix    reformat them in place
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=$(command -v clang-format-14 || true)
if [ -z "$clang_format" ]; then
    echo "check_format: clang-format-14 is missing (tools/install-deps.sh installs it)" >&2
    exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
if [ "${1:-}" = "--fix" ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$clang_format" -i
    echo "check_format: formatted ${#files[@]} files"
    exit 0
fi

failed=()
for f in "${files[@]}"; do
    # The first lines of clang-format's report: where the file first differs.
    if ! report=$("$clang_format" --dry-run --Werror "$f" 2>&1); then
        failed+=("$f")
        head -n 3 <<<"$report"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "check_format: ${#failed[@]} of ${#files[@]} files differ from .clang-format" \
         "(tools/check_format.sh --fix reformats them)" >&2
    exit 1
fi
echo "check_format: all ${#files[@]} C++ files match .clang-format"
