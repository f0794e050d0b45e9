# shellcheck shell=bash
# Whole-program cases of the host alerts and the tray menu, sourced by run_e2e.sh: a real
# notification service (dunst) on the case's own session bus, the program's calls to it captured
# by dbus-monitor, echoes ignored for a while by the namespace's stack and then answered again;
# the tray menu opened by a right click on the icon and used with the mouse.

# NtSessionBus: the case's session bus. Where the harness has given the case one, that one;
# otherwise a bus of its own on a path socket in the case's folder (a path, not an abstract
# socket, so that the program in its private network namespace reaches it too).
NtSessionBus() {
    if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        Note "session bus of the harness: $DBUS_SESSION_BUS_ADDRESS"
        return 0
    fi
    command -v dbus-daemon >/dev/null || Skip "no dbus-daemon (scripts/install-deps.sh test)"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$E2E_TMP/bus" \
        >"$E2E_TMP/dbus-daemon.log" 2>&1 &
    E2E_PIDS+=($!)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/bus"
    WaitFor 10 "session bus" NtBusAnswers
}

NtBusAnswers() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId \
        >/dev/null 2>&1
}

NtServiceUp() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
        grep -q 'boolean true'
}

# NtNotificationService: dunst as the desktop's notification service, and dbus-monitor writing
# every Notify call on the bus to notify.log.
NtNotificationService() {
    command -v dunst >/dev/null && command -v dbus-monitor >/dev/null ||
        Skip "no dunst or dbus-monitor (scripts/install-deps.sh test)"
    dbus-monitor --session \
        "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
        >"$E2E_TMP/notify.log" 2>"$E2E_TMP/dbus-monitor.err" &
    E2E_PIDS+=($!)
    # dbus-monitor reports that it has become a monitor (it loses its own name) before anything.
    WaitFor 10 "dbus-monitor listening" test -s "$E2E_TMP/notify.log"
    dunst >"$E2E_TMP/dunst.log" 2>&1 &
    E2E_PIDS+=($!)
    WaitFor 15 "dunst owning org.freedesktop.Notifications" NtServiceUp
}

# NtSplitCalls: each captured Notify call into its own file notify-<n>.call (its argument lines),
# and their number in NT_CALLS.
NtSplitCalls() {
    rm -f "$E2E_TMP"/notify-*.call
    awk -v dir="$E2E_TMP" '
        /^method call / { inside = /member=Notify/; if (inside) { n++; file = dir "/notify-" n ".call" }; next }
        /^(method return|signal|error) / { inside = 0; next }
        inside { print > file }' "$E2E_TMP/notify.log"
    NT_CALLS=$(find "$E2E_TMP" -maxdepth 1 -name 'notify-*.call' | wc -l)
}

# NtCallsWith <count> <summary>: that many captured calls carry this summary.
NtCallsWith() { NtCallsWhere "$1" "\"$2\"" -xF "   string \"$2\""; }

# NtCallsMatching <count> <extended regex>: that many captured calls carry a summary matching it.
NtCallsMatching() { NtCallsWhere "$1" "matching \"$2\"" -E "^   string \"$2\"\$"; }

# NtCallsWhere <count> <what> <grep option> <pattern>: that many calls have a line like that.
NtCallsWhere() {
    local found
    NtSplitCalls
    found=$(grep -l "$3" -- "$4" "$E2E_TMP"/notify-*.call 2>/dev/null | wc -l)
    E2E_WHY="$found of $NT_CALLS Notify calls with $2"
    ((found == $1))
}

# NtCallOf <summary>: the file of the one call with this summary.
NtCallOf() { grep -lxF "   string \"$1\"" "$E2E_TMP"/notify-*.call | head -n 1; }

# NtCheckCall <file> <summary> <body line>...: app name, icon, summary and body of one call.
NtCheckCall() {
    local file=$1 summary=$2 strings
    shift 2
    mapfile -t strings < <(sed -n 's/^   string "\(.*\)$/\1/p' "$file")
    [ "${strings[0]}" = 'Echolotse"' ] || Fail "Notify's app name is '${strings[0]}': $(cat "$file")"
    grep -qxF "   string \"$summary\"" "$file" || Fail "no summary \"$summary\" in: $(cat "$file")"
    local body
    body=$(printf '%s\n' "$@")
    body="   string \"${body}\""
    grep -qF "$(head -n 1 <<<"$body")" "$file" && [ "$(grep -A $(($# - 1)) -F "$(head -n 1 <<<"$body")" "$file")" = "$body" ] ||
        Fail "body of \"$summary\" is not '$*': $(cat "$file")"
    grep -q 'string "image-data"' "$file" || Fail "no program icon (image-data) in \"$summary\""
    grep -q 'string "desktop-entry"' "$file" || Fail "no desktop-entry hint in \"$summary\""
}

# NtHms <seconds of the day>: HH:MM:SS.
NtHms() { printf '%02d:%02d:%02d' $(($1 / 3600)) $(($1 % 3600 / 60)) $(($1 % 60)); }

# NtIgnoreEchoes <1|0>: echoes ignored (1) or answered (0) in the program's namespace.
NtIgnoreEchoes() {
    nsenter -t "$E2E_PROGRAM_PID" -n -- sysctl -qw "net.ipv4.icmp_echo_ignore_all=$1" ||
        Fail "cannot set icmp_echo_ignore_all=$1 in the program's namespace"
}

# NtTrayShows <RRGGBB>: the tray icon has pixels of exactly this colour (a state's mark).
NtTrayShows() {
    local geometry report
    read -r -a geometry <<<"$(Geometry "$E2E_TRAY_ICON")"
    report=$(XDG_RUNTIME_DIR=$E2E_TMP/harness-run "$E2E_SHOT" "$E2E_TRAY_ICON" \
        "$E2E_ARTIFACTS/$E2E_CASE-tray.png" 0 0 "${geometry[2]}" "${geometry[3]}" "$1" \
        2>>"$E2E_TMP/shot.err") || return 1
    E2E_WHY="tray icon: $(tr '\n' ';' <<<"$report")"
    grep -q "^$1 count=[1-9]" <<<"$report"
}

# NtTrayRed: the tray icon shows the red "down" mark (its solid red crossing).
NtTrayRed() { NtTrayShows FF1A1A; }
NtTrayNotRed() { ! NtTrayRed; }

# The tray menu ------------------------------------------------------------------------------

# NtMenuShown: a popup of the program (a viewable override-redirect window other than its tray
# icon and taller than a tool tip) is up; its id in NT_MENU.
NtMenuShown() {
    local icons id geometry
    icons=" $(TrayIconWindows | tr '\n' ' ')"
    NT_MENU=""
    for id in $(xdotool search --onlyvisible --pid "$E2E_PROGRAM_PID" 2>/dev/null); do
        [[ $icons == *" $id "* ]] && continue
        IsOverrideRedirect "$id" || continue
        read -r -a geometry <<<"$(Geometry "$id")"
        ((geometry[3] > 60)) && NT_MENU=$id && return 0
    done
    E2E_WHY="no popup menu of the program"
    return 1
}
NtMenuGone() { ! NtMenuShown; }

# NtMenuRows <png>: the screen rows of the menu's text lines, from top to bottom (centre of each
# band of dark pixels; the separator is light and does not count).
NtMenuRows() {
    python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, width = 8, b"", 0
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    chunk = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
        channels = {2: 3, 6: 4}[colour]
    elif kind == b"IDAT":
        idat += chunk
    pos += 12 + length
raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b, c = prev[i], prev[i - channels] if i >= channels else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    prev = line
    rows.append(sum(1 for x in range(width) if max(line[x * channels:x * channels + 3]) < 96))
bands, start = [], None
for y, dark in enumerate(rows + [0]):
    if dark and start is None: start = y
    if not dark and start is not None: bands.append((start + y - 1) // 2); start = None
print(" ".join(map(str, bands)))
PY
}

# NtMenuClick <item index from 0>: opens the menu with a right click on the tray icon and clicks
# the item with the left button (items: Fenster anzeigen, Verlauf…, Strecke…, Messung ein,
# Benachrichtigungen, Mit der Anmeldung starten, Beenden).
NtMenuClick() {
    local geometry menu rows
    read -r -a geometry <<<"$(Geometry "$E2E_TRAY_ICON")"
    xdotool mousemove --sync $((geometry[0] + geometry[2] / 2)) $((geometry[1] + geometry[3] / 2))
    xdotool click 3
    WaitFor 10 "the tray menu after a right click on the icon" NtMenuShown
    # The pointer off the menu, so that no item is highlighted in the picture.
    xdotool mousemove --sync 5 5
    read -r -a menu <<<"$(Geometry "$NT_MENU")"
    XDG_RUNTIME_DIR=$E2E_TMP/harness-run "$E2E_SHOT" "$NT_MENU" "$E2E_TMP/menu.png" \
        >/dev/null 2>>"$E2E_TMP/shot.err" || Fail "no picture of the tray menu"
    cp -p "$E2E_TMP/menu.png" "$E2E_ARTIFACTS/$E2E_CASE-menu.png" 2>/dev/null || true
    read -r -a rows <<<"$(NtMenuRows "$E2E_TMP/menu.png")"
    [ ${#rows[@]} -eq 7 ] || Fail "the tray menu shows ${#rows[@]} text lines (${rows[*]}), not 7"
    ClickAt $((menu[0] + menu[2] / 2)) $((menu[1] + rows[$1]))
    WaitFor 10 "the tray menu closed after the click" NtMenuGone
}

# NtBoxDark: dark pixels of the on/off box's indicator (its check mark) in the shown window.
NtBoxDark() {
    Shot "box-$1" 484 232 18 21 dark | sed -n 's/^dark count=\([0-9]*\).*/\1/p'
}

NtLogStill() {
    local rows
    rows=$(RowCount "$1")
    sleep 4 # an absence needs an observation time: four one-second ticks
    [ "$(RowCount "$1")" = "$rows" ] || Fail "measuring went on after \"Messung ein\" was unchecked"
}

# Echoes ignored for a while and answered again, with the window hidden: exactly one "antwortet
# nicht" with the first failure's time and the last status text, exactly one "antwortet wieder"
# with the time down and the round trip; the tray icon red while down. Then the tray menu:
# "Fenster anzeigen" shows the window, "Messung ein" switches the box and measuring off and on,
# "Benachrichtigungen" writes NotifyAfter=0, "Beenden" ends the program. The program writes no
# NotifyAfter of its own before that.
Case_notify_down_and_back() {
    command -v python3 >/dev/null || Skip "no python3 (scripts/install-deps.sh test)"
    NtSessionBus
    NtNotificationService
    StartWith "$kLoopbackSettings"
    local log down back rows
    log=$(LogPath 127.0.0.1)
    down="Echolotse: 127.0.0.1 antwortet nicht"
    back="Echolotse: 127.0.0.1 antwortet wieder"
    CloseBox
    WaitFor 10 "hidden main window after the close box" MainWindowHidden
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    NtTrayNotRed || Fail "the tray icon is red while the host answers"

    NtIgnoreEchoes 1
    WaitFor 30 "one \"antwortet nicht\" notification" NtCallsWith 1 "$down"
    WaitFor 10 "the red tray icon while the host is down" NtTrayRed
    rows=$(RowCount "$log")
    WaitFor 20 "three more failed measurements" LogHasRows "$log" $((rows + 3))
    NtCallsWith 1 "$down" && [ "$NT_CALLS" = 1 ] || Fail "repeated notifications while down: $E2E_WHY"

    NtIgnoreEchoes 0
    # The return is told once it is sure: after as many replies as the window holds (20).
    WaitFor 45 "one \"antwortet wieder\" notification" NtCallsWith 1 "$back"
    WaitFor 10 "the tray icon back to normal" NtTrayNotRed
    rows=$(RowCount "$log")
    WaitFor 20 "two more rows" LogHasRows "$log" $((rows + 2))
    NtCallsWith 1 "$down" && NtCallsWith 1 "$back" && [ "$NT_CALLS" = 2 ] ||
        Fail "not exactly one notification each way: $NT_CALLS calls"
    # One bubble for the episode: the return replaces the down's bubble by the id dunst gave it.
    [ "$(sed -n 's/^   uint32 //p' "$(NtCallOf "$down")" | head -n 1)" = 0 ] ||
        Fail "the first bubble of the episode replaces another: $(cat "$(NtCallOf "$down")")"
    [ "$(sed -n 's/^   uint32 //p' "$(NtCallOf "$back")" | head -n 1)" -gt 0 ] ||
        Fail "\"antwortet wieder\" is a bubble of its own: $(cat "$(NtCallOf "$back")")"
    CheckLog "$log" '^([0-9]|1000)$'

    # The texts against the log: the first failed row's time, the first reply after the streak.
    local values seconds first=-1 reply=-1 replyMs i
    mapfile -t values < <(LogValues "$log")
    mapfile -t seconds < <(LogSeconds "$log")
    for i in "${!values[@]}"; do
        if ((first < 0)) && [ "${values[i]}" = 1000 ]; then first=$i; fi
        if ((first >= 0 && reply < 0)) && [ "${values[i]}" != 1000 ]; then reply=$i; fi
    done
    ((first >= 0 && reply > first)) || Fail "no streak of failures followed by a reply in the log"
    replyMs=${values[reply]}
    local downFor=$((seconds[reply] - seconds[first])) unit=Sekunden
    ((downFor == 1)) && unit=Sekunde
    ((downFor < 60)) || Fail "the host was down for ${downFor}s, longer than this case expects"
    NtCheckCall "$(NtCallOf "$down")" "$down" "Keine Antwort seit $(NtHms "${seconds[first]}")" \
        "Zuletzt: 11010   [ ip req timed out ]"
    NtCheckCall "$(NtCallOf "$back")" "$back" "nach $downFor $unit, Antwortzeit $replyMs ms"

    # The tray menu, with the mouse.
    NtMenuClick 0
    WaitFor 10 "main window shown by \"Fenster anzeigen\"" MainWindowViewable
    local checked unchecked
    checked=$(NtBoxDark checked)
    NtMenuClick 3
    NtLogStill "$log"
    unchecked=$(NtBoxDark unchecked)
    ((unchecked < checked)) || Fail "the on/off box still looks checked ($unchecked dark pixels, $checked when checked)"
    NtMenuClick 3
    rows=$(RowCount "$log")
    WaitFor 15 "measuring again after \"Messung ein\"" LogHasRows "$log" $((rows + 2))
    [ "$(NtBoxDark again)" = "$checked" ] || Fail "the on/off box is not checked again"
    grep -qi '^NotifyAfter' "$E2E_APP/Echolotse.ini" && Fail "the program wrote NotifyAfter by itself"
    NtMenuClick 4
    WaitFor 5 "NotifyAfter=0 after \"Benachrichtigungen\" was unchecked" grep -q $'^NotifyAfter=0\r$' "$E2E_APP/Echolotse.ini"
    NtMenuClick 6
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS after \"Beenden\" in the tray menu"
    [ -z "$(TrayIconWindows)" ] || Fail "trayer still holds a window of the program"
}

# NtBalloonShown: a message balloon of the program is up (a viewable override-redirect window
# other than its tray icon, larger than a one-line tool tip); its id in NT_BALLOON.
NtBalloonShown() {
    local icons id geometry
    icons=" $(TrayIconWindows | tr '\n' ' ')"
    for id in $(xdotool search --onlyvisible --pid "$E2E_PROGRAM_PID" 2>/dev/null); do
        [[ $icons == *" $id "* ]] && continue
        IsOverrideRedirect "$id" || continue
        read -r -a geometry <<<"$(Geometry "$id")"
        ((geometry[2] > 150 && geometry[3] > 40)) && NT_BALLOON=$id && return 0
    done
    E2E_WHY="no balloon window of the program"
    return 1
}

# No session bus at all (its address leads nowhere): the program starts and measures as ever,
# and the host going down shows the tray icon's own balloon instead of a desktop notification.
Case_notify_balloon_without_bus() {
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus-here"
    local started=$(($(NowNs) / 1000000)) log
    StartWith "$(IniText Server=127.0.0.1 Interval=0 PingOnStartup=1 NotifyAfter=2)"
    Note "window and tray icon up $(($(NowNs) / 1000000 - started)) ms after the start"
    log=$(LogPath 127.0.0.1)
    CloseBox
    WaitFor 10 "hidden main window after the close box" MainWindowHidden
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    NtBalloonShown && Fail "a balloon while the host answers"
    NtIgnoreEchoes 1
    WaitFor 20 "the tray icon's balloon after two failures" NtBalloonShown
    XDG_RUNTIME_DIR=$E2E_TMP/harness-run "$E2E_SHOT" "$NT_BALLOON" "$E2E_ARTIFACTS/$E2E_CASE-balloon.png" \
        >/dev/null 2>>"$E2E_TMP/shot.err" || true
    WaitFor 10 "the red tray icon while the host is down" NtTrayRed
    local rows
    rows=$(RowCount "$log")
    WaitFor 10 "measuring goes on" LogHasRows "$log" $((rows + 2))
    NtMenuClick 6
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS"
}
