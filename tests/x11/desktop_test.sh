#!/usr/bin/env bash
# sigdesk on a real X server under a real window manager (Xvfb and openbox), driven from outside as a desktop
# drives it: the titles the X server holds, close requests (WM_DELETE_WINDOW, sent by the window manager on
# wmctrl's request as a taskbar does) while another X client has the focus, Alt+F4, and the main frame's
# outer size. Runs on a copy of the program folder and a home of its own, so it leaves nothing behind.
#
# Usage: desktop_test.sh <folder of the built program> <a data file with rows>
# Exits 77 (skipped) when Xvfb, openbox or the X tools are missing.
set -uo pipefail

program_dir="$1"
rows_file="$2"
skip=77

for tool in Xvfb openbox xprop xwininfo xdotool wmctrl xmessage; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed (scripts/install-deps test installs it)"
        exit "$skip"
    fi
done

work="$(mktemp -d)"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null
    done
    wait 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# Polls a command every 50 ms until it succeeds or the timeout (seconds, default 10) runs out.
wait_until() {
    local timeout="$1"
    shift
    local tries=$((timeout * 20))
    while ((tries-- > 0)); do
        if "$@" > /dev/null 2>&1; then
            return 0
        fi
        sleep 0.05
    done
    return 1
}

# The top-level windows the window manager manages whose title is exactly $1 (its client list: a window in
# it takes close requests).
windows_named() {
    wmctrl -l | while read -r id desktop host title; do
        [[ "$title" == "$1" ]] && echo "$id"
    done
}
window_exists() { [[ -n "$(windows_named "$1")" ]]; }
window_gone() { [[ -z "$(windows_named "$1")" ]]; }

# Browse windows live inside the main frame: X windows of their own, found by name, not managed.
browse_window_exists() {
    local pattern
    pattern="^$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|/]/\\&/g')\$"
    [[ -n "$(xdotool search --name "$pattern" 2> /dev/null)" ]]
}

# Sends close requests to the window titled $1 until it has gone (a request that comes before the window
# manager has taken the window on is lost).
close_window_named() {
    local attempt window
    for attempt in 1 2 3 4 5; do
        window="$(windows_named "$1" | head -n 1)"
        [[ -z "$window" ]] && return 0
        wmctrl -ic "$window"
        wait_until 2 window_gone "$1" && return 0
    done
    return 1
}

# The window's title as the X server holds it (_NET_WM_NAME).
title_of() {
    xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}

# Waits for a window named exactly $1 and checks the title the X server reports for it.
check_title() {
    local name="$1" window
    if ! wait_until 30 window_exists "$name"; then
        fail "no window titled \"$name\" (titles now: $(wmctrl -l | cut -d' ' -f5- | tr '\n' '|'))"
        return 1
    fi
    window="$(windows_named "$name" | head -n 1)"
    check_x_title "$window" "$name"
}

# Checks the title the X server holds for window $1.
check_x_title() {
    local window="$1" name="$2"
    if [[ "$(title_of "$window")" == "$name" ]]; then
        pass "title \"$name\""
    else
        fail "window $window titled \"$(title_of "$window")\", not \"$name\""
    fi
}

active_window() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p'; }
is_active() { (($(active_window) == $1)); }

# Gives the focus to window $1 through the window manager and waits until it has it.
focus() {
    xdotool windowactivate "$1" 2> /dev/null
    wait_until 5 is_active "$1"
}

# --- the X server and the window manager ---------------------------------------------------------------
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
if ! wait_until 10 test -s "$work/display"; then
    echo "SKIP: Xvfb did not start: $(cat "$work/xvfb.log")"
    exit "$skip"
fi
export DISPLAY=":$(head -n 1 "$work/display")"

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
start_openbox() {
    openbox "$@" > "$work/openbox.log" 2>&1 &
    pids+=($!)
    openbox_pid=$!
    wait_until 10 wm_running
}
if ! start_openbox; then
    echo "SKIP: openbox did not start: $(cat "$work/openbox.log")"
    exit "$skip"
fi

# --- the program -------------------------------------------------------------------------------------------
main_title="TALVERO - Forex Automatic Day Trading System"
generator_title="TALVERO - Forex Automatic Day Trading System - Generator"

# Starts sigdesk from a fresh copy of the program folder and dismisses the about box of its start.
start_program() {
    rm -rf "$work/app"
    cp -r "$program_dir" "$work/app"
    cp "$rows_file" "$work/app/GBPCHF.kvt"
    printf 'not a table' > "$work/app/USDCHF.kvt" # damaged: opening USD/CHF shows the error box
    (cd "$work/app" && exec ./sigdesk > "$work/sigdesk.log" 2>&1) &
    sigdesk_pid=$!
    pids+=("$sigdesk_pid")
    check_title "About"
    check_title "$main_title"
    main_window="$(windows_named "$main_title" | head -n 1)"
    local about
    about="$(windows_named "About" | head -n 1)"
    focus "$about"
    xdotool key --clearmodifiers Escape
    wait_until 10 window_gone "About" || fail "the about box did not close on Escape"
}

program_running() { kill -0 "$sigdesk_pid" 2> /dev/null; }
program_ended() { ! program_running; }

# Opens the pair at place $2 of the currency popup (F2) and waits for its window.
open_pair() {
    local pair="$1" place="$2" attempt
    for attempt in 1 2 3; do
        focus "$main_window"
        xdotool key --clearmodifiers F2
        sleep 0.2 # the popup takes the keys once it shows; if it is late, the next attempt opens the pair
        xdotool key --clearmodifiers --delay 30 $(printf 'Down %.0s' $(seq "$place")) Return
        if wait_until 3 browse_window_exists "$pair"; then
            return 0
        fi
        xdotool key --clearmodifiers Escape
    done
    fail "the window of $pair did not open"
    return 1
}

browse_windows_open() {
    local pair count=0
    for pair in "$@"; do
        browse_window_exists "$pair" && count=$((count + 1))
    done
    echo "$count"
}
open_count_is() {
    local expected="$1"
    shift
    [[ "$(browse_windows_open "$@")" == "$expected" ]]
}

# --- 1. titles, and the frame's outer size --------------------------------------------------------------------
start_program

# The outer frame (decorations included) keeps 20 pixels free on each side of the 1280 x 1024 screen.
outer_frame() {
    local x y w h l r t b
    read -r l r t b < <(xprop -id "$main_window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',')
    x="$(xwininfo -id "$main_window" | sed -n 's/.*Absolute upper-left X: *//p')"
    y="$(xwininfo -id "$main_window" | sed -n 's/.*Absolute upper-left Y: *//p')"
    w="$(xwininfo -id "$main_window" | sed -n 's/.*Width: *//p')"
    h="$(xwininfo -id "$main_window" | sed -n 's/.*Height: *//p')"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
frame_fits() { [[ "$(outer_frame)" == "20 20 1240 984" ]]; }
if wait_until 5 frame_fits; then
    pass "outer frame at 20,20, 1240 x 984"
else
    fail "outer frame (x y width height) is $(outer_frame), not 20 20 1240 984"
fi

pairs=("GBP/CHF" "EUR/USD" "GBP/USD")
for i in 0 1 2; do
    if open_pair "${pairs[i]}" $((i + 1)); then
        pattern="^${pairs[i]/\//\\/}\$"
        check_x_title "$(xdotool search --name "$pattern" | head -n 1)" "${pairs[i]}"
    fi
done

# The generator dialog, from the grid of GBP/CHF (Insert: new record); closed by a close request.
focus "$main_window"
xdotool key --clearmodifiers F3 # tiled: GBP/CHF is the left column
grid_x=$((20 + 100))
grid_y=$((20 + 300))
xdotool mousemove "$grid_x" "$grid_y" click 1
xdotool key --clearmodifiers Insert
if check_title "$generator_title"; then
    close_window_named "$generator_title" || fail "the generator dialog did not close on a close request"
fi

# The warning box: Delete in GBP/CHF's grid, which has rows and kept the focus (a second click now could make
# a double click, which shows the record); a close request answers No.
xdotool key --clearmodifiers Delete
if check_title "Warning"; then
    close_window_named "Warning" || fail "the warning box did not close on a close request"
fi
cmp -s "$rows_file" "$work/app/GBPCHF.kvt" || fail "closing the warning box deleted a row"

# The error box: USD/CHF's data file is damaged.
focus "$main_window"
xdotool key --clearmodifiers F2
sleep 0.2
xdotool key --clearmodifiers --delay 30 Down Down Down Down Return
if check_title "Error"; then
    close_window_named "Error" || fail "the error box did not close on a close request"
fi
wait_until 5 browse_window_exists "USD/CHF" || fail "the window of USD/CHF did not open after the error"
pairs+=("USD/CHF")

# --- 2. close requests while another X client has the focus -------------------------------------------------
xmessage -title talvero-other "another program" > /dev/null 2>&1 &
pids+=($!)
other_pid=$!
wait_until 10 window_exists "talvero-other" || fail "the other X client did not show"
other="$(windows_named "talvero-other" | head -n 1)"
for ((open = ${#pairs[@]}; open > 0; --open)); do
    focus "$other" || fail "the other X client did not get the focus"
    wmctrl -ic "$main_window"
    if ! wait_until 10 open_count_is $((open - 1)) "${pairs[@]}"; then
        fail "a close request left $(browse_windows_open "${pairs[@]}") of $open browse windows open (expected $((open - 1)))"
        break
    fi
    if ! program_running; then
        fail "a close request ended the program with $((open - 1)) browse windows open"
        break
    fi
done
if program_running && [[ "$(browse_windows_open "${pairs[@]}")" == 0 ]]; then
    pass "each close request closed one browse window"
    focus "$other"
    wmctrl -ic "$main_window"
    if wait_until 10 program_ended; then
        pass "the close request with no browse window open ended the program"
    else
        fail "the close request with no browse window open did not end the program"
    fi
fi
kill "$other_pid" 2> /dev/null

# --- 3. Alt+F4 ---------------------------------------------------------------------------------------------------
# openbox takes Alt+F4 for itself (its default key binding "A-F4": Close) and turns it into a close request:
# the program receives WM_DELETE_WINDOW and closes one browse window, as for the close box.
start_program
open_pair "GBP/CHF" 1
open_pair "EUR/USD" 2
focus "$main_window"
xdotool key --clearmodifiers alt+F4
if wait_until 10 open_count_is 1 "GBP/CHF" "EUR/USD" && program_running; then
    pass "Alt+F4 taken by openbox: a close request, one browse window closed"
else
    fail "Alt+F4 under openbox's default keys: $(browse_windows_open "GBP/CHF" "EUR/USD") browse windows open, program running: $(program_running && echo yes || echo no)"
fi
kill "$sigdesk_pid" 2> /dev/null
wait "$sigdesk_pid" 2> /dev/null

# Where the window manager leaves Alt+F4 to the program, it is "Exit program": the program ends at once.
sed '/<keybind key="A-F4">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml > "$work/rc-without-alt-f4.xml"
# The first openbox goes before the second starts, so no window is left between two managers.
kill "$openbox_pid" 2> /dev/null
wait "$openbox_pid" 2> /dev/null
wait_until 10 bash -c '! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "the first openbox did not go"
start_openbox --config-file "$work/rc-without-alt-f4.xml" ||
    fail "openbox did not start with the second set of keys"
start_program
open_pair "GBP/CHF" 1
open_pair "EUR/USD" 2
focus "$main_window"
for attempt in 1 2 3; do # the key counts once the program has taken the focus the window manager gave it
    xdotool key --clearmodifiers alt+F4
    wait_until 2 program_ended && break
    if ! open_count_is 2 "GBP/CHF" "EUR/USD"; then
        fail "Alt+F4 left to the program closed a browse window instead of ending the program"
        break
    fi
done
if program_ended; then
    pass "Alt+F4 left to the program: Exit program ended it with browse windows open"
else
    fail "Alt+F4 left to the program did not end it"
fi

# --- 4. the keyboard alone ----------------------------------------------------------------------------------
# A trader's day from the keyboard: pairs from the currency popup answer Down, Return, Delete and Insert at once,
# and so they do after Ctrl+Tab, Tile, Cascade, the generator dialog, message boxes and the help windows. The
# help documents show in windows of the program; the read-me goes to the desktop's opener (here a stand-in that
# notes the file). Rows that sigtool imports beside the open window show without any action of the user.
mkdir -p "$work/fakebin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$work/opened" > "$work/fakebin/xdg-open"
chmod +x "$work/fakebin/xdg-open"
export PATH="$work/fakebin:$PATH"
help_title="$main_title - Help"
guide_title="$main_title - User Guide"

# The rows of the GBP/CHF file as sigtool exports them, without the header line.
gbpchf_rows() { "$work/app/sigtool" export "$work/app/GBPCHF.kvt" | tail -n +2; }
row_count_is() { [[ "$(gbpchf_rows | wc -l)" == "$1" ]]; }

# expect_window TITLE WHAT CLOSE_KEY KEY...: presses the keys in the window that has the focus, expects a window
# titled TITLE to show and closes it with CLOSE_KEY.
expect_window() {
    local title="$1" what="$2" close_key="$3"
    shift 3
    xdotool key --clearmodifiers --delay 60 "$@"
    if wait_until 10 window_exists "$title"; then
        pass "$what"
        xdotool key --clearmodifiers "$close_key"
        wait_until 10 window_gone "$title" || fail "$close_key left \"$title\" open ($what)"
    else
        fail "$what: no window \"$title\""
    fi
}

start_program
if open_pair "GBP/CHF" 1; then
    rows_before="$(gbpchf_rows)"
    # Down, then Delete and Yes: the second row goes, so the grid had the keys without a click.
    xdotool key --clearmodifiers Down
    sleep 0.3
    expect_window "Warning" "Delete in a new pair window asks" y Delete
    if wait_until 10 row_count_is 2 && [[ "$(gbpchf_rows)" == "$(printf '%s\n' "$rows_before" | sed -n '1p;3p')" ]]; then
        pass "Down and Delete in a new pair window took the second row"
    else
        fail "Down, Delete, Yes in a new pair window left the rows: $(gbpchf_rows | cut -d, -f1,2 | tr '\n' ' ')"
    fi
    expect_window "$generator_title" "Return after the message box shows the record" Escape Return
    expect_window "$generator_title" "Insert after the generator dialog opens a new record" Escape Insert
fi
if open_pair "EUR/USD" 2; then
    expect_window "$generator_title" "Insert in a second pair window opened from the popup" Escape Insert
    expect_window "Warning" "Ctrl+Tab, then Delete in the first window" n ctrl+Tab Delete
    expect_window "$generator_title" "F3 (tile), then Insert" Escape F3 Insert
    expect_window "$generator_title" "F4 (cascade), then Return" Escape F4 Return
    expect_window "$help_title" "F1 shows the help in a window of the program" Escape F1
    expect_window "$generator_title" "Insert after the help window" Escape Insert
    expect_window "$guide_title" "Help menu, User Guide" Escape alt+h Down Return
    rm -f "$work/opened"
    xdotool key --clearmodifiers --delay 60 alt+h Down Down Return
    if wait_until 10 grep -qE "^(file://)?$work/app/readme.txt\$" "$work/opened"; then
        pass "Help menu, Read me hands readme.txt to the desktop"
    else
        fail "Read me handed the desktop: $(cat "$work/opened" 2> /dev/null)"
    fi
    # The user guide from the generator dialog (F1), above it; Escape closes the guide, then the dialog.
    xdotool key --clearmodifiers Insert
    if wait_until 10 window_exists "$generator_title"; then
        expect_window "$guide_title" "F1 in the generator dialog shows the user guide" Escape F1
        window_exists "$generator_title" && pass "the generator dialog stays under the user guide" ||
            fail "Escape in the user guide closed the generator dialog"
        xdotool key --clearmodifiers Escape
        wait_until 10 window_gone "$generator_title" || fail "the generator dialog did not close on Escape"
    else
        fail "Insert after Read me opened no generator dialog"
    fi
    cmp -s <(gbpchf_rows) <(printf '%s\n' "$rows_before" | sed -n '1p;3p') ||
        fail "the keys above changed the GBP/CHF rows"

    # sigtool imports a row newer than all beside the open window of GBP/CHF (the active one); Ctrl+Home (the
    # first row), Delete and Yes then take that row: the window showed it without any action of the user.
    csv="$work/import.csv"
    { "$work/app/sigtool" export "$work/app/GBPCHF.kvt" | head -n 1
      gbpchf_rows | head -n 1 | sed 's/^[^,]*,/2099-12-31,/'; } > "$csv"
    "$work/app/sigtool" import "$work/app/GBPCHF.kvt" "$csv" || fail "sigtool import failed"
    sleep 1.5
    expect_window "Warning" "Delete of the imported row asks" y ctrl+Home Delete
    if wait_until 10 row_count_is 2 && ! gbpchf_rows | grep -q '^2099-12-31,'; then
        pass "the window showed the row sigtool imported beside it"
    else
        fail "after the import, Ctrl+Home and Delete left: $(gbpchf_rows | cut -d, -f1,2 | tr '\n' ' ')"
    fi
fi
kill "$sigdesk_pid" 2> /dev/null
wait "$sigdesk_pid" 2> /dev/null

if ((failures > 0)); then
    echo "$failures check(s) failed; the program's output:"
    cat "$work/sigdesk.log"
    exit 1
fi
echo "all desktop checks passed"
