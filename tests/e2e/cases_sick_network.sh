# shellcheck shell=bash
# Whole-program cases: a sick network. The window answers while a measurement waits: with a
# name server that never answers (every lookup hangs for the resolver's 2 x 5 s) and with every
# echo ignored (each one waits its 500 ms). Sourced by run_e2e.sh with lib.sh and cases.sh.

kTimePanel=(0 331 36 21) # the status bar's time panel in the client area: x y w h
# A reaction the user waits for: far below the 10 s a hanging lookup would hold the window.
kAnswerSeconds=4

# StartBesideSilentNameServer <settings file text> [sysctl=value...]: the program started as
# StartWith does, with a name server on 127.0.0.1:53 in its namespace (the one its resolver
# names) that reads every query and never answers. Queries are counted in $E2E_TMP/queries.
StartBesideSilentNameServer() {
    local settings=$1
    shift
    PrepareProgramFolder "$settings"
    rm -f "$E2E_TMP/queries"
    (cd "$HOME" && InNamespace "${kReplySysctls[@]}" "$@" -- bash -c '
        python3 "$0" "$1" &
        for ((i = 0; i < 100; i++)); do [ -s "$1" ] && break; sleep 0.05; done
        [ -s "$1" ] || { echo "the silent name server did not start" >&2; exit 3; }
        exec "$2"' "$E2E_DIR/silent_name_server.py" "$E2E_TMP/queries" "$E2E_APP/echolotse") \
        >"$E2E_TMP/program.err" 2>&1 &
    E2E_PROGRAM_PID=$!
    E2E_PIDS+=("$E2E_PROGRAM_PID")
    Note "program started beside a silent name server (pid $E2E_PROGRAM_PID, TZ=$TZ, $E2E_LOCALE)"
    WaitForMainWindow
}

Queries() { cat "$E2E_TMP/queries" 2>/dev/null || echo 0; }
QueriesAbove() {
    E2E_WHY="$(Queries) queries"
    (($(Queries) > $1))
}
# FreshLookup: waits for a new query, so that the lookup that sent it hangs for seconds more.
FreshLookup() {
    local before
    before=$(Queries)
    WaitFor 20 "a fresh query at the silent name server" QueriesAbove "$before"
}

# TimePanelReport: a digest of the time panel's pixels in a screenshot of the main window.
TimePanelReport() {
    Shot time-panel >/dev/null || return 0
    python3 "$E2E_DIR/png_region_digest.py" "$E2E_ARTIFACTS/$E2E_CASE-time-panel.png" "${kTimePanel[@]}"
}
TimePanelChangedFrom() {
    local now
    now=$(TimePanelReport)
    E2E_WHY="the time panel still shows $now"
    [ -n "$now" ] && [ "$now" != "$1" ]
}

SecondOfMinuteIn() {
    local second
    second=$((10#$(date +%S)))
    ((second >= $1 && second <= $2))
}
MinuteIsNot() { [ "$(date +%H%M)" != "$1" ]; }
# TimePanelAdvances: the time panel (hours and minutes) shows the next minute within a few
# seconds of the clock reaching it (each look is a screenshot and a digest: slow on a busy machine).
TimePanelAdvances() {
    local panel minute
    WaitFor 65 "the last seconds of a minute" SecondOfMinuteIn 50 56
    minute=$(date +%H%M)
    panel=$(TimePanelReport)
    [ -n "$panel" ] || Fail "no screenshot of the time panel: $(tail -n 2 "$E2E_TMP/shot.err")"
    WaitFor 15 "the next minute" MinuteIsNot "$minute"
    WaitFor 8 "the time panel advancing to the next minute" TimePanelChangedFrom "$panel"
}

# WindowAnswers: the time panel advances, the close box hides the window, a click on the tray
# icon shows it again, each within a few seconds.
WindowAnswers() {
    TimePanelAdvances
    CloseBox
    WaitFor $kAnswerSeconds "hidden main window after the close box" MainWindowHidden
    ClickTrayIcon
    WaitFor $kAnswerSeconds "main window shown again by a click on the tray icon" MainWindowViewable
}

# QuitWithinASecond: "Beenden" ends the program cleanly within a second.
QuitWithinASecond() {
    local pid=$E2E_PROGRAM_PID start elapsedMs
    ClickClient "${kQuitButtonCentre[@]}"
    start=$(NowNs)
    while Alive "$pid" && (($(NowNs) - start < 5000000000)); do sleep 0.02; done
    elapsedMs=$((($(NowNs) - start) / 1000000))
    Alive "$pid" && Fail "the program did not end within 5 s after \"Beenden\""
    wait "$pid" && E2E_PROGRAM_STATUS=0 || E2E_PROGRAM_STATUS=$?
    Note "ended ${elapsedMs} ms after the click on \"Beenden\""
    ((elapsedMs <= 1000)) || Fail "the program took ${elapsedMs} ms to end after \"Beenden\""
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS"
    [ -z "$(TrayIconWindows)" ] || Fail "trayer still holds a window of the program"
}

# A name server that never answers: while a lookup hangs the window answers, a second start
# brings it back, "Beenden" ends the program within a second; no row and no file is written.
Case_sick_network_silent_name_server() {
    StartBesideSilentNameServer "$(IniText Server=host.echolotse-e2e.example Interval=0 PingOnStartup=1)"
    FreshLookup
    WindowAnswers
    FreshLookup
    ClickClient "${kHideButtonCentre[@]}"
    WaitFor $kAnswerSeconds "hidden main window after \"Fenster schließen\"" MainWindowHidden
    StartAgain 20
    WaitFor $kAnswerSeconds "main window shown again by a second start" MainWindowViewable
    local files
    files=$(OtherFiles)
    [ -z "$files" ] || Fail "files beside the program for a host that never resolved: $(tr '\n' ' ' <<<"$files")"
    FreshLookup
    QuitWithinASecond
}

# Every echo ignored at a 1 s interval: the window answers between and during the waits, the
# log gains rows of 1000, "Beenden" ends the program within a second.
Case_sick_network_echoes_ignored() {
    StartBesideSilentNameServer "$kLoopbackSettings" net.ipv4.icmp_echo_ignore_all=1
    local log rows
    log=$(LogPath 127.0.0.1)
    WaitFor 25 "two rows in the day's log file" LogHasRows "$log" 2
    WindowAnswers
    rows=$(RowCount "$log")
    WaitFor 15 "further rows after hiding and showing" LogHasRows "$log" $((rows + 2))
    CheckLog "$log" '^1000$'
    QuitWithinASecond
}
