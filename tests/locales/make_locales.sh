#!/usr/bin/env bash
# Generates the C library locales the tests run under into a private folder, for LOCPATH: nothing on the
# system changes. A locale already generated is kept. Needs localedef and the locale sources (package locales).
set -euo pipefail
dir="$1"
shift
mkdir -p "$dir"
for name in "$@"; do
    [[ -e "$dir/$name/LC_NUMERIC" ]] && continue
    # "de_DE.UTF-8" is built from the source "de_DE" and the character map UTF-8.
    source="${name%%.*}"
    # localedef exits 1 on mere warnings in some sources; the generated files decide.
    localedef -i "$source" -f UTF-8 "$dir/$name" 2>/dev/null || true
    if [[ ! -e "$dir/$name/LC_NUMERIC" ]]; then
        echo "cannot generate the locale $name (are localedef and the package 'locales' installed?)" >&2
        exit 1
    fi
done
