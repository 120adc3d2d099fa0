#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install`, makes the tree read-only and runs the
# installed programs from it as an ordinary user (the superuser may write anywhere, so as root they run as
# "nobody"): sigtool through its link in bin computes the worked example, the program starts from the read-only
# folder, and the driver stores a record and writes a report there. Everything must land in the user's data
# folder under a temporary XDG_DATA_HOME, and nothing in the installed tree may change.
# The build tree may lie where that user cannot go (a clone in root's home folder or in a mktemp -d folder), so
# everything the user runs or reads is copied into the test's own folder first, and it runs from there.
# Usage: InstalledLayout.sh BUILD_DIR DRIVER [FAKETIME]
set -euo pipefail
build="$1"
driver="$2"
faketime="${3:-}"

# Under /tmp when run as root: the ordinary user must reach the folder, whatever TMPDIR says.
if [[ "$(id -u)" == 0 ]]; then
    work="$(mktemp -d -p /tmp talvero-installed.XXXXXX)"
else
    work="$(mktemp -d)"
fi
cleanup() {
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/usr" >/dev/null
chmod -R a-w "$work/usr"
home="$work/home"
mkdir -p "$home" "$work/driver"
cp "$driver" "$work/driver/"
driver="$work/driver/$(basename "$driver")"
chmod -R a+rX "$work/driver"
cd "$work" # a working folder the user may enter

as_user=()
if [[ "$(id -u)" == 0 ]]; then
    command -v setpriv >/dev/null || { echo "setpriv is missing: cannot run as an ordinary user"; exit 77; }
    chown nobody:nogroup "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
user_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share"
          XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" LC_ALL=C.UTF-8)
run() { "${as_user[@]}" "${user_env[@]}" "$@"; }

tree() { (cd "$work/usr" && find . -printf '%p %M %s %T@\n' | sort); }
installed_before="$(tree)"
[[ -L "$work/usr/bin/sigtool" && -L "$work/usr/bin/sigdesk" ]] || fail "bin/sigtool and bin/sigdesk are not links"
[[ "$(stat -c %a "$work/usr/lib/talvero/libsigeng.so")" == 444 ]] || fail "the engine is installed executable"
run test -w "$work/usr/lib/talvero" && fail "the installed folder is writable for the user"

# sigtool through its link finds the engine next to the real file.
if [[ -n "$faketime" ]]; then
    computed="$(run "$faketime" "2002-08-04 12:00:00" "$work/usr/bin/sigtool" compute GBP/CHF 2.3 2.312 2.297 2.295 2.305 2.29)"
    expected=$'Buy signal:  2.2928\nBuy stop:    2.2858\nBuy limit:   2.3078\nSell signal: 2.3067\nSell stop:   2.3137\nSell limit:  2.2917'
    [[ "$computed" == "$expected" ]] || fail "sigtool computed:"$'\n'"$computed"
else
    run "$work/usr/bin/sigtool" compute GBP/CHF 2.3 2.312 2.297 2.295 2.305 2.29 | grep -q '^Buy signal:  2\.' ||
        fail "sigtool compute through bin/sigtool"
fi

# The installed program starts from its read-only folder and keeps running until it is stopped.
status=0
run QT_QPA_PLATFORM=offscreen timeout 4 "$work/usr/bin/sigdesk" || status=$?
[[ "$status" == 124 ]] || fail "bin/sigdesk ended by itself with status $status"

run QT_QPA_PLATFORM=offscreen TALVERO_INSTALLED_DIR="$work/usr/lib/talvero" "$driver" || fail "the driver failed"

for file in GBPCHF.kvt talvero.htm talvero.bmp; do
    [[ -s "$home/.local/share/TALVERO/sigdesk/$file" ]] || fail "$file is not in the user's data folder"
done
[[ "$(tree)" == "$installed_before" ]] || fail "the installed tree changed"
echo "installed layout: sigtool, sigdesk and the user's data folder work from a read-only install"
