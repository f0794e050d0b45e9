# shellcheck shell=bash
# Whole-program test machinery, sourced by run_e2e.sh: a private X display with a window manager
# and a notification area, a temp copy of the program's folder, the program started in a private
# network namespace, and the probes the cases use (windows, tray icon, log files, screenshots).
# Every wait polls a condition against a deadline; every process started here is ended on exit.

E2E_PIDS=()             # processes started here, ended in reverse order
E2E_TMP=""              # the case's temp folder
E2E_WHY=""              # why the last probe said no (shown when a wait times out)
E2E_PROGRAM_PID=""      # the program under test
E2E_PROGRAM_STATUS=""   # its exit status once it has ended
E2E_SECOND_STATUS=""    # exit status of a second start (StartAgain)
E2E_APP=""              # the temp copy of the program's folder
E2E_TRAYER_WINDOW=""    # trayer's top-level window
E2E_MAIN_WINDOW=""      # the program's main window (X id, decimal)
E2E_CANVAS=(36 24 533 177) # chart canvas in the main window's client area: x y w h

Note() { echo "e2e [$E2E_CASE]: $*"; }

Fail() {
    echo "e2e FAIL [$E2E_CASE]: $*" >&2
    [ -z "$E2E_TMP" ] || echo "$*" >>"$E2E_TMP/failure.log"
    if [ -n "$E2E_PROGRAM_PID" ] && [ -s "$E2E_TMP/program.err" ]; then
        echo "--- program output (last 20 lines) ---" >&2
        tail -n 20 "$E2E_TMP/program.err" >&2
    fi
    exit 1
}

# A missing prerequisite skips the case (exit 77), unless CI demands that everything runs.
Skip() {
    if [ "${ECHOLOTSE_REQUIRE_NETNS:-0}" = 1 ]; then
        Fail "$* (ECHOLOTSE_REQUIRE_NETNS=1: cannot skip)"
    fi
    echo "e2e SKIP [$E2E_CASE]: $*"
    exit 77
}

NowNs() { date +%s%N; }

# Alive <pid>: the process exists and is not a zombie.
Alive() {
    local state
    state=$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\) .*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# WaitFor <seconds> <what> <probe...>: polls the probe until it succeeds; fails the case at the
# deadline, or as soon as the program under test has ended while it should still be running.
WaitFor() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$(($(NowNs) + seconds * 1000000000))
    E2E_WHY=""
    until "$@"; do
        if [ -n "$E2E_PROGRAM_PID" ] && [ -z "$E2E_PROGRAM_STATUS" ] && ! Alive "$E2E_PROGRAM_PID"; then
            wait "$E2E_PROGRAM_PID" && E2E_PROGRAM_STATUS=0 || E2E_PROGRAM_STATUS=$?
            Fail "the program ended (exit status $E2E_PROGRAM_STATUS) while waiting for $what"
        fi
        if (($(NowNs) > deadline)); then
            Fail "no $what within ${seconds}s${E2E_WHY:+: $E2E_WHY}"
        fi
        sleep 0.1
    done
}

# Stop <pid>: asks the process to end, then forces it after a deadline, and reaps it.
Stop() {
    local pid=$1 deadline
    kill -TERM "$pid" 2>/dev/null || true
    deadline=$(($(NowNs) + 5000000000))
    while Alive "$pid" && (($(NowNs) < deadline)); do sleep 0.05; done
    Alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

Cleanup() {
    local status=$? i
    trap - EXIT
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        Stop "${E2E_PIDS[i]}"
    done
    if [ -n "$E2E_TMP" ] && [ -d "$E2E_TMP" ]; then
        # Everything the case produced stays with the screenshots for a look afterwards.
        mkdir -p "$E2E_ARTIFACTS/$E2E_CASE"
        cp -p "$E2E_TMP"/*.err "$E2E_TMP"/*.log "$E2E_ARTIFACTS/$E2E_CASE/" 2>/dev/null || true
        cp -p "$E2E_APP"/*.CSV "$E2E_APP"/*.ini "$E2E_ARTIFACTS/$E2E_CASE/" 2>/dev/null || true
        rm -rf "$E2E_TMP"
    fi
    exit "$status"
}

RequireTools() {
    local tool missing=()
    for tool in Xvfb openbox trayer xdotool xwininfo xprop unshare nsenter setpriv ip sysctl mount; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] || Skip "missing tools: ${missing[*]} (scripts/install-deps.sh test)"
    [ -x "$ECHOLOTSE_BIN" ] || Fail "no program at ECHOLOTSE_BIN=$ECHOLOTSE_BIN"
    [ -x "$E2E_SHOT" ] || Fail "no screenshot helper at E2E_SHOT=$E2E_SHOT"
    if ! unshare -n -m true 2>/dev/null; then
        Skip "cannot make a private network namespace (needs root)"
    fi
}

# Sets up the case's temp folder, its own HOME and XDG folders, and the local time zone: a fixed
# offset from UTC that puts the clock near the half hour, so that the chart's bars stand between
# two hour lines (which are drawn over them) and no run spans midnight.
BeginCase() {
    E2E_CASE=$1
    mkdir -p "$E2E_ARTIFACTS"
    rm -rf "${E2E_ARTIFACTS:?}/$E2E_CASE" "$E2E_ARTIFACTS/$E2E_CASE"-*.png
    E2E_TMP=$(mktemp -d /tmp/echolotse-e2e.XXXXXX)
    trap Cleanup EXIT
    chmod 0755 "$E2E_TMP"
    mkdir -p "$E2E_TMP/home" "$E2E_TMP/config" "$E2E_TMP/cache" "$E2E_TMP/run" "$E2E_TMP/harness-run"
    chmod 0700 "$E2E_TMP/run" "$E2E_TMP/harness-run"
    export HOME=$E2E_TMP/home XDG_CONFIG_HOME=$E2E_TMP/config XDG_CACHE_HOME=$E2E_TMP/cache
    export XDG_RUNTIME_DIR=$E2E_TMP/run
    unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER E2E_BUS_ADDRESS
    local utcMinute offset
    utcMinute=$(date -u +%M)
    offset=$(((30 - 10#$utcMinute + 60) % 60))
    export TZ="EZT-0:$offset"
    E2E_LOCALE=C.UTF-8
    if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        E2E_LOCALE=de_DE.UTF-8
    fi
}

XServerIsOurs() {
    local n=$1 pid=$2
    Alive "$pid" || return 1
    [ -S "/tmp/.X11-unix/X$n" ] || return 1
    [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] || return 1
    DISPLAY=:$n xwininfo -root >/dev/null 2>&1
}

XServerStarting() { Alive "$1" && ! XServerIsOurs "$2" "$1"; }

# Starts Xvfb on the first free display from :90 up, with a screen of 1024x768 pixels or the size
# a case file gives its case in E2E_SCREEN_SIZE_<case>. It listens on the display's path socket
# only (no TCP, no abstract socket, which would belong to this network namespace alone).
StartDisplay() {
    local n pid deadline sizeName="E2E_SCREEN_SIZE_$E2E_CASE"
    for n in $(seq 90 189); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -nolisten tcp -nolisten local -screen 0 "${!sizeName:-1024x768}x24" -dpi 96 -noreset \
            >"$E2E_TMP/xvfb.log" 2>&1 &
        pid=$!
        deadline=$(($(NowNs) + 15000000000))
        while XServerStarting "$pid" "$n" && (($(NowNs) < deadline)); do sleep 0.05; done
        if XServerIsOurs "$n" "$pid"; then
            E2E_PIDS+=("$pid")
            export DISPLAY=:$n
            Note "display $DISPLAY"
            return 0
        fi
        Stop "$pid" # lost a race for this number (or hung): try the next one
    done
    Fail "no free X display between :90 and :189"
}

WindowManagerUp() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

TrayerUp() {
    E2E_TRAYER_WINDOW=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1)
    [ -n "$E2E_TRAYER_WINDOW" ] && return 0
    Alive "$1" || Fail "trayer ended at its start: $(tail -n 5 "$E2E_TMP/trayer.log")"
    E2E_WHY="top-level windows: $(xwininfo -root -children 2>/dev/null | grep -E "^ +0x" | tr -s " " | tr "\n" ";")"
    return 1
}

# The desktop: Xvfb, openbox and trayer as the notification area at the bottom edge.
StartDesktop() {
    StartDisplay
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    WaitFor 15 "window manager (openbox)" WindowManagerUp
    # Now and then trayer never maps its panel when it starts together with the window manager
    # (about one start in thirty here); a second start of trayer then comes up.
    local attempt deadline
    for attempt in 1 2 3; do
        trayer --edge bottom --align right --SetDockType true --SetPartialStrut true \
            --widthtype request --height 32 --transparent false --tint 0xffffff \
            >>"$E2E_TMP/trayer.log" 2>&1 &
        E2E_TRAYER_PID=$!
        E2E_PIDS+=("$E2E_TRAYER_PID")
        deadline=$(($(NowNs) + 10000000000))
        until TrayerUp "$E2E_TRAYER_PID"; do
            (($(NowNs) < deadline)) || break
            sleep 0.1
        done
        [ -n "$E2E_TRAYER_WINDOW" ] && break
        Note "trayer did not show its panel within 10s ($E2E_WHY); starting it again"
        Stop "$E2E_TRAYER_PID"
    done
    [ -n "$E2E_TRAYER_WINDOW" ] || Fail "no notification area (trayer window) after three starts"
}

# IniText <line>...: the settings file's text, "[Options]" and one line per argument, CR LF.
IniText() {
    local line
    printf '[Options]\r\n'
    for line in "$@"; do printf '%s\r\n' "$line"; done
}

# PrepareProgramFolder <settings file text>: a temp copy of the program's folder (the program
# and its help page) with the given settings file beside it.
PrepareProgramFolder() {
    E2E_APP=$E2E_TMP/Echolotse
    mkdir -p "$E2E_APP"
    cp -p "$ECHOLOTSE_BIN" "$E2E_APP/echolotse"
    local help
    help=$(dirname "$ECHOLOTSE_BIN")/hilfe.htm
    [ -f "$help" ] && cp -p "$help" "$E2E_APP/"
    local text=$1
    # $(IniText ...) loses the final LF of the last CR LF.
    [[ $text == *$'\r' ]] && text+=$'\n'
    printf '%s' "$text" >"$E2E_APP/Echolotse.ini"
}

# The environment the program gets, and nothing else (the case's session bus once it runs, no
# inherited platform).
ProgramEnv() {
    printf '%s\n' "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin" \
        "HOME=$HOME" "XDG_CONFIG_HOME=$XDG_CONFIG_HOME" "XDG_CACHE_HOME=$XDG_CACHE_HOME" \
        "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" "DISPLAY=$DISPLAY" "TZ=$TZ" \
        "LANG=$E2E_LOCALE" "LC_ALL=$E2E_LOCALE" "QT_QPA_PLATFORM=xcb" "QT_SCALE_FACTOR=${E2E_SCALE_FACTOR:-1}" \
        "QT_ENABLE_HIGHDPI_SCALING=0"
    # The case's own session bus: one the case set up itself, else the harness's.
    local bus=${DBUS_SESSION_BUS_ADDRESS:-${E2E_BUS_ADDRESS:-}}
    [ -z "$bus" ] || printf 'DBUS_SESSION_BUS_ADDRESS=%s\n' "$bus"
    # A sanitizer build keeps its options (suppressions, abort on error).
    local name
    # A case's own session manager is passed on as well.
    for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS SESSION_MANAGER; do
        [ -z "${!name:-}" ] || printf '%s=%s\n' "$name" "${!name}"
    done
}

# StartSessionBus [--as user:group] [...]: the case's own session bus, as a desktop has one: a
# dbus-daemon (run as the program's user) listening at $XDG_RUNTIME_DIR/bus, a path that reaches
# into the program's network namespace; the program and a second start get its address. Without
# it libdbus would launch a bus of its own (dbus-x11) and write into $HOME. Started once a case,
# ended with the case's other processes; the services it starts (AT-SPI) end with it.
E2E_BUS_PID=""
StartSessionBus() {
    [ -n "$E2E_BUS_PID" ] && Alive "$E2E_BUS_PID" && return 0
    local busUser=() envList=()
    if [ "${1:-}" = --as ]; then
        busUser=(setpriv --reuid="${2%%:*}" --regid="${2##*:}" --clear-groups --)
    fi
    command -v dbus-daemon >/dev/null || Skip "missing tool: dbus-daemon (scripts/install-deps.sh test)"
    local socket=$XDG_RUNTIME_DIR/bus
    rm -f "$socket"
    mapfile -t envList < <(ProgramEnv)
    (cd "$HOME" && exec env -i "${envList[@]}" "${busUser[@]}" dbus-daemon --session --nofork \
        --nopidfile --address="unix:path=$socket") >"$E2E_TMP/session-bus.log" 2>&1 &
    E2E_BUS_PID=$!
    E2E_PIDS+=("$E2E_BUS_PID")
    WaitFor 15 "session bus at $socket" SessionBusUp "$socket"
    export E2E_BUS_ADDRESS="unix:path=$socket"
    Note "session bus $E2E_BUS_ADDRESS (pid $E2E_BUS_PID)"
}

SessionBusUp() {
    Alive "$E2E_BUS_PID" || Fail "the session bus ended at its start: $(tail -n 5 "$E2E_TMP/session-bus.log")"
    [ -S "$1" ]
}

# InNamespace [--as user:group] [sysctl=value...] -- <command...>: runs the command (as this
# process, via exec) in a fresh network namespace with only loopback, in the program's env.
InNamespace() {
    local envList=()
    mapfile -t envList < <(ProgramEnv)
    exec env -i "${envList[@]}" unshare -n -m -- bash "$E2E_DIR/netns_exec.sh" "$@"
}

# StartProgram [--as user:group] [sysctl=value...]: starts the program from its temp folder inside
# a fresh network namespace. First checks that the display is reachable from such a namespace.
StartProgram() {
    local asUser=""
    if [ "${1:-}" = --as ]; then
        asUser=${2%%:*}
        chown -R "$2" "$E2E_TMP/home" "$E2E_TMP/config" "$E2E_TMP/cache" "$E2E_TMP/run" "$E2E_APP"
    fi
    StartSessionBus "$@"
    if ! (cd "$HOME" && InNamespace "$@" -- xwininfo -root) >"$E2E_TMP/probe.log" 2>&1; then
        Fail "the display $DISPLAY is not reachable from a private network namespace: $(tail -n 3 "$E2E_TMP/probe.log")"
    fi
    (cd "$HOME" && InNamespace "$@" -- "$E2E_APP/echolotse") >"$E2E_TMP/program.err" 2>&1 &
    E2E_PROGRAM_PID=$!
    E2E_PIDS+=("$E2E_PROGRAM_PID")
    Note "program started (pid $E2E_PROGRAM_PID${asUser:+, as $asUser}, TZ=$TZ, $E2E_LOCALE)"
}

# StartAgain <seconds>: starts the program a second time from its folder, in the namespaces of
# the running one (as a user starting it again on the same desktop), and waits for that second
# process to end; its exit status is in E2E_SECOND_STATUS.
StartAgain() {
    local envList=() pid deadline
    mapfile -t envList < <(ProgramEnv)
    (cd "$HOME" && exec env -i "${envList[@]}" nsenter -t "$E2E_PROGRAM_PID" -n -m -- "$E2E_APP/echolotse") \
        >"$E2E_TMP/second.err" 2>&1 &
    pid=$!
    deadline=$(($(NowNs) + $1 * 1000000000))
    while Alive "$pid" && (($(NowNs) < deadline)); do sleep 0.1; done
    if Alive "$pid"; then
        E2E_PIDS+=("$pid")
        Fail "the second start of the program did not end within $1s"
    fi
    wait "$pid" && E2E_SECOND_STATUS=0 || E2E_SECOND_STATUS=$?
}

# WaitForProgramEnd <seconds>: the program ends by itself; its exit status is kept.
ProgramEnded() { ! Alive "$E2E_PROGRAM_PID"; }
WaitForProgramEnd() {
    local pid=$E2E_PROGRAM_PID
    E2E_PROGRAM_PID="" # its end is what we wait for now, not a fault
    local deadline=$(($(NowNs) + $1 * 1000000000))
    while Alive "$pid"; do
        (($(NowNs) < deadline)) || {
            E2E_PROGRAM_PID=$pid
            Fail "the program did not end within $1s"
        }
        sleep 0.1
    done
    wait "$pid" && E2E_PROGRAM_STATUS=0 || E2E_PROGRAM_STATUS=$?
    E2E_PROGRAM_PID=$pid
}

Hex() { printf '0x%x' "$1"; }

# MapState <window>: IsViewable, IsUnviewable or IsUnMapped (empty when the window is gone).
MapState() { xwininfo -id "$(Hex "$1")" 2>/dev/null | sed -n 's/^ *Map State: *//p'; }

# Geometry <window>: "x y width height" of its client area on the screen.
Geometry() {
    xwininfo -id "$(Hex "$1")" 2>/dev/null | awk -F: '
        /Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
        /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x+0, y+0, w+0, h+0}'
}

# The program's windows that trayer has embedded (its tray icon), one decimal id a line.
TrayIconWindows() {
    local tree id
    tree=$(xwininfo -tree -id "$(Hex "$E2E_TRAYER_WINDOW")" 2>/dev/null) || return 0
    for id in $(xdotool search --pid "$E2E_PROGRAM_PID" 2>/dev/null); do
        grep -q "$(Hex "$id") " <<<"$tree" && echo "$id"
    done
    return 0
}

# IsOverrideRedirect <window>: the window bypasses the window manager, as a tray icon does
# before the notification area has embedded it.
IsOverrideRedirect() { xwininfo -id "$(Hex "$1")" 2>/dev/null | grep -q "Override Redirect State: *yes"; }

# The program's viewable windows other than its tray icon (embedded or not yet).
VisibleProgramWindows() {
    local icons id
    icons=" $(TrayIconWindows | tr '\n' ' ')"
    for id in $(xdotool search --onlyvisible --pid "$E2E_PROGRAM_PID" 2>/dev/null); do
        [[ $icons == *" $id "* ]] || IsOverrideRedirect "$id" || echo "$id"
    done
    return 0
}

# ProgramWindowTitled <title>: a visible window of the program with exactly that title; its id
# in E2E_FOUND_WINDOW.
ProgramWindowTitled() {
    local id
    for id in $(VisibleProgramWindows); do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            E2E_FOUND_WINDOW=$id
            return 0
        fi
    done
    E2E_WHY="visible windows of the program: $(for id in $(VisibleProgramWindows); do
        echo "$id \"$(xdotool getwindowname "$id" 2>/dev/null)\""
    done | tr '\n' ' ')"
    return 1
}

MainWindowShown() { ProgramWindowTitled Echolotse && E2E_MAIN_WINDOW=$E2E_FOUND_WINDOW; }

MainWindowHidden() {
    [ "$(MapState "$E2E_MAIN_WINDOW")" = IsUnMapped ] && [ -z "$(VisibleProgramWindows)" ] && return 0
    E2E_WHY="main window: $(MapState "$E2E_MAIN_WINDOW"); visible windows: $(VisibleProgramWindows | tr '\n' ' ')"
    return 1
}

MainWindowViewable() { [ "$(MapState "$E2E_MAIN_WINDOW")" = IsViewable ]; }

TrayIconShown() {
    local id
    for id in $(TrayIconWindows); do
        [ "$(MapState "$id")" = IsViewable ] && E2E_TRAY_ICON=$id && return 0
    done
    E2E_WHY="no viewable window of the program inside trayer's window"
    return 1
}

# MainWindowCentred: the window with its frame stands in the middle of the screen, or of the
# work area (the screen less the notification area's strip).
MainWindowCentred() {
    local geometry extents area outerX outerY outerW outerH
    read -r -a geometry <<<"$(Geometry "$E2E_MAIN_WINDOW")"
    read -r -a extents <<<"$(xprop -id "$(Hex "$E2E_MAIN_WINDOW")" _NET_FRAME_EXTENTS 2>/dev/null |
        sed -n 's/.* = //p' | tr -d ',')"
    read -r -a area <<<"$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')"
    [ ${#extents[@]} -eq 4 ] && [ ${#area[@]} -ge 4 ] || {
        E2E_WHY="no frame extents or work area yet"
        return 1
    }
    outerX=$((geometry[0] - extents[0])) outerY=$((geometry[1] - extents[2]))
    outerW=$((geometry[2] + extents[0] + extents[1])) outerH=$((geometry[3] + extents[2] + extents[3]))
    E2E_WHY="frame at $outerX,$outerY size ${outerW}x$outerH; work area ${area[*]:0:4}"
    local dx dyScreen dyArea
    dx=$((2 * outerX + outerW - 1024)) dyScreen=$((2 * outerY + outerH - 768))
    dyArea=$((2 * (outerY - area[1]) + outerH - area[3]))
    ((dx >= -3 && dx <= 3)) && { ((dyScreen >= -3 && dyScreen <= 3)) || ((dyArea >= -3 && dyArea <= 3)); }
}

# WaitForMainWindow: the main window is up with the client size the layout gives, and the tray
# icon is in the notification area.
WaitForMainWindow() {
    WaitFor 30 "visible main window titled \"Echolotse\"" MainWindowShown
    local geometry
    read -r -a geometry <<<"$(Geometry "$E2E_MAIN_WINDOW")"
    local expected
    expected=$(awk -v s="${E2E_SCALE_FACTOR:-1}" 'BEGIN { printf "%dx%d", 595 * s + 0.5, 352 * s + 0.5 }')
    [ "${geometry[2]}x${geometry[3]}" = "$expected" ] ||
        Fail "main window's client area is ${geometry[2]}x${geometry[3]}, not $expected"
    WaitFor 15 "tray icon in the notification area" TrayIconShown
}

ActiveWindowIs() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# CloseBox: what the user's close box does: openbox's Alt+F4 on the active main window.
CloseBox() {
    xdotool windowactivate "$E2E_MAIN_WINDOW" 2>/dev/null || true
    WaitFor 10 "main window active" ActiveWindowIs "$E2E_MAIN_WINDOW"
    xdotool key --clearmodifiers alt+F4
}

# ClickClient <x> <y>: a left click at a point of the main window's client area.
# ClickAt <x> <y>: a left click at a screen position. "mousemove --sync" waits for the pointer
# to move, which it never does when it already stands there.
ClickAt() {
    local here
    here=$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | tr '\n' ' ')
    if [ "$here" = "$1 $2 " ]; then
        xdotool click 1
    else
        xdotool mousemove --sync "$1" "$2" click 1
    fi
}

ClickClient() {
    local geometry
    read -r -a geometry <<<"$(Geometry "$E2E_MAIN_WINDOW")"
    ClickAt $((geometry[0] + $1)) $((geometry[1] + $2))
}

ClickTrayIcon() {
    local geometry
    read -r -a geometry <<<"$(Geometry "$E2E_TRAY_ICON")"
    ClickAt $((geometry[0] + geometry[2] / 2)) $((geometry[1] + geometry[3] / 2))
}

# Log files ---------------------------------------------------------------------------------

# LogPath <host>: the day's log file of the host in the program's folder, as the program names it
# (upper-cased letter by letter; a host whose upper case grows, as "ß" does, needs its own name).
LogPath() {
    local name LC_ALL=C.UTF-8
    name="$1@$(date +%Y.%m.%d)-PingProtokoll.csv"
    echo "$E2E_APP/${name^^}"
}

RowCount() { [ -f "$1" ] && echo $(($(wc -l <"$1") - 1)) || echo 0; }

LogHasRows() {
    local rows
    rows=$(RowCount "$1")
    ((rows >= $2)) && return 0
    E2E_WHY="$rows rows in $(basename "$1"); files: $(OtherFiles | tr "\n" " ")"
    return 1
}

# CheckLog <file> <last-field-regex>: header once, then rows "time,seconds,1,ms" with CR LF, the
# row's time of writing and its measurement time agreeing, and the measurements in order.
CheckLog() {
    local file=$1 pattern=$2
    [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        Fail "$(basename "$file") does not end with CR LF"
    local lineNo=0 line previous=-1 time seconds interval ms clock extra
    while IFS= read -r line || [ -n "$line" ]; do
        lineNo=$((lineNo + 1))
        [ "${line: -1}" = $'\r' ] || Fail "line $lineNo of $(basename "$file") does not end in CR LF: '$line'"
        line=${line%$'\r'}
        if ((lineNo == 1)); then
            [ "$line" = "Time,TimeInSec,IntervalInSec,PingInMilliSec" ] ||
                Fail "header of $(basename "$file") is '$line'"
            continue
        fi
        IFS=, read -r time seconds interval ms extra <<<"$line"
        [ -z "$extra" ] && [[ $time =~ ^([0-9]{2}):([0-9]{2}):([0-9]{2})$ ]] &&
            [[ $seconds =~ ^(0|[1-9][0-9]*)$ ]] && ((seconds < 86400)) ||
            Fail "row $lineNo of $(basename "$file") is malformed: '$line'"
        [ "$interval" = 1 ] || Fail "row $lineNo: interval '$interval', the settings say 1 s"
        [[ $ms =~ $pattern ]] || Fail "row $lineNo: milliseconds '$ms' do not match $pattern"
        clock=$((10#${time:0:2} * 3600 + 10#${time:3:2} * 60 + 10#${time:6:2}))
        ((clock - seconds >= 0 && clock - seconds <= 2)) ||
            Fail "row $lineNo: written at $time ($clock s) but measured at $seconds s"
        ((seconds >= previous)) || Fail "row $lineNo: measured at $seconds s, before the row above"
        previous=$seconds
    done <"$file"
}

# LogValues <file>: the last field of every row.
LogValues() { tail -n +2 "$1" | tr -d '\r' | cut -d, -f4; }
LogSeconds() { tail -n +2 "$1" | cut -d, -f2; }

# Screenshot and chart ----------------------------------------------------------------------

# BarColour <ms>: the colour the chart gives a logged value: (r, 255 - r, 50) with r the integer
# part of 256 * ms / 1000, and pure blue for 1000 (here always a failed echo).
BarColour() {
    if (($1 >= 1000)); then
        echo 0000FF
    else
        local red=$(($1 * 256 / 1000))
        printf '%02X%02X32\n' "$red" $((255 - red))
    fi
}

# Shot <name> [<x> <y> <w> <h> <colour>...]: a screenshot of the main window kept as an artifact
# (<case>-<name>.png); prints the helper's colour report.
Shot() {
    local name=$1
    shift
    XDG_RUNTIME_DIR=$E2E_TMP/harness-run "$E2E_SHOT" "$E2E_MAIN_WINDOW" "$E2E_ARTIFACTS/$E2E_CASE-$name.png" "$@" 2>>"$E2E_TMP/shot.err"
}

# ShotScreen <name>: a screenshot of the whole screen (window, notification area) as an artifact.
ShotScreen() {
    XDG_RUNTIME_DIR=$E2E_TMP/harness-run "$E2E_SHOT" root "$E2E_ARTIFACTS/$E2E_CASE-$1.png" \
        >/dev/null 2>>"$E2E_TMP/shot.err" || Fail "no screenshot of the screen: $(tail -n 2 "$E2E_TMP/shot.err")"
}

# ChartMatchesLog <log> <shot-name>: the canvas holds bars in the colours the log's values imply,
# in the columns of their times, the last row's colour among them, and no other bar colour.
ChartMatchesLog() {
    local log=$1 name=$2 colours=() last lastSeconds firstSeconds report
    mapfile -t colours < <(LogValues "$log" | sort -u | while read -r v; do BarColour "$v"; done)
    last=$(BarColour "$(LogValues "$log" | tail -n 1)")
    firstSeconds=$(LogSeconds "$log" | head -n 1)
    lastSeconds=$(LogSeconds "$log" | tail -n 1)
    report=$(Shot "$name" "${E2E_CANVAS[@]}" bars "${colours[@]}") || {
        E2E_WHY="screenshot failed: $(tail -n 2 "$E2E_TMP/shot.err")"
        return 1
    }
    local barCount barCols implied=0 c count
    barCount=$(sed -n 's/^bars count=\([0-9]*\).*/\1/p' <<<"$report")
    barCols=$(sed -n 's/^bars count=[0-9]* cols=//p' <<<"$report")
    for c in "${colours[@]}"; do
        count=$(sed -n "s/^$c count=\([0-9]*\).*/\1/p" <<<"$report")
        implied=$((implied + count))
    done
    E2E_WHY="log values $(LogValues "$log" | sort -u | tr '\n' ' ')imply ${colours[*]}; canvas: $(tr '\n' ';' <<<"$report")"
    ((barCount > 0)) || return 1
    grep -q "^$last count=[1-9]" <<<"$report" || return 1
    ((implied == barCount)) || return 1
    # Columns: the canvas is 533 pixels for 86400 s; allow for a frame and rounding.
    local lo hi from to
    lo=$((E2E_CANVAS[0] + firstSeconds * E2E_CANVAS[2] / 86400 - 5))
    hi=$((E2E_CANVAS[0] + (lastSeconds + 1) * E2E_CANVAS[2] / 86400 + 5))
    from=${barCols%-*} to=${barCols#*-}
    ((from >= lo && to <= hi)) || {
        E2E_WHY="$E2E_WHY; bars in columns $barCols, the log's times give $lo-$hi"
        return 1
    }
}

# ChartLabelsShown <shot-name>: the hour labels below the canvas are there (dark text pixels).
ChartLabelsShown() {
    local report count
    report=$(Shot "$1" 16 $((E2E_CANVAS[1] + E2E_CANVAS[3] + 1)) 561 18 dark) || return 1
    count=$(sed -n 's/^dark count=\([0-9]*\).*/\1/p' <<<"$report")
    E2E_WHY="dark pixels under the canvas: $count"
    ((count >= 40))
}

# OtherFiles: the files the program has made beside itself (all but program, settings, help and
# the lock file that keeps a second program out of the folder while this one runs).
OtherFiles() {
    local path name
    for path in "$E2E_APP"/* "$E2E_APP"/.[!.]*; do
        [ -e "$path" ] || continue
        name=${path##*/}
        case $name in echolotse | Echolotse.ini | hilfe.htm | .Echolotse.lock) ;; *) printf '%s\n' "$name" ;; esac
    done
}

# OtherFilesAfterTyping <host>: OtherFiles without the logs of the texts the host field held while
# <host> was typed into it. The program measures whatever the field holds when its tick comes,
# so a slow keyboard can have a prefix such as "0x7" (0.0.0.7) measured and logged on the way.
OtherFilesAfterTyping() {
    local typed=${1^^} name host
    while IFS= read -r name; do
        host=${name%@*}
        if [[ $name == *@*-PINGPROTOKOLL.CSV && ${#host} -lt ${#typed} && $typed == "$host"* ]]; then
            continue
        fi
        printf '%s\n' "$name"
    done < <(OtherFiles)
}
