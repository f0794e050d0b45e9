# shellcheck shell=bash
# Whole-program cases, sourced by run_e2e.sh. Each function Case_<name> is one CTest test
# (e2e_<name>); it runs on its own display, with its own temp copy of the program's folder.
# A case prepares the settings file, starts the program in a private network namespace with the
# sysctls it needs, drives it and reads the files it writes (machinery in lib.sh). A new case
# with its own settings file is usually StartWith, a wait for rows, CheckLog and QuitByButton.

kQuitButtonCentre=(507 295) # "Beenden" at client 483,269, 49x53
kHideButtonCentre=(561 295) # "Fenster schließen" at client 535,269, 53x53
kHostFieldCentre=(144 242)  # the host field at client 4+48,4+228, 185x21
# A loopback echo takes 0 or 1 ms; a busy machine (a build beside the test) can add a few.
kLoopbackMs='^[0-9]$'
kReplySysctls=("net.ipv4.ping_group_range=0 2147483647")
kLoopbackSettings=$(IniText Server=127.0.0.1 Interval=0 PingOnStartup=1)

# StartWith <settings file text> [--as user:group] [sysctl=value...]: the program started from
# a folder with this settings file, in a namespace where echoes on loopback work (plus the given
# sysctls), with its main window and tray icon up.
StartWith() {
    local settings=$1 runAs=()
    shift
    if [ "${1:-}" = --as ]; then
        runAs=(--as "$2")
        shift 2
    fi
    PrepareProgramFolder "$settings"
    StartProgram "${runAs[@]}" "${kReplySysctls[@]}" "$@"
    WaitForMainWindow
}

# QuitByButton: the quit button ends the program cleanly and its tray icon is gone.
QuitByButton() {
    local icon=$E2E_TRAY_ICON
    ClickClient "${kQuitButtonCentre[@]}"
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS after \"Beenden\""
    [ -z "$(MapState "$icon")" ] || Fail "the tray icon's window is still there after the program ended"
    [ -z "$(TrayIconWindows)" ] || Fail "trayer still holds a window of the program"
    Alive "$E2E_TRAYER_PID" || Fail "trayer did not survive the tray icon's removal"
}

# IniHasLine <line>: the settings file holds the line, ended by CR LF.
IniHasLine() {
    grep -q "^$1"$'\r'"\$" "$E2E_APP/Echolotse.ini" ||
        Fail "Echolotse.ini lacks the line '$1' (CR LF): $(od -c "$E2E_APP/Echolotse.ini" | head -n 5)"
}

# Replies on loopback, as an ordinary user: the window opens centred, rows of 0 or 1 ms and green
# bars; the close box hides the window while measuring goes on, the tray icon brings it back with
# its drawing, and "Beenden" ends the program.
Case_reply_hide_show_quit() {
    StartWith "$kLoopbackSettings" --as nobody:nogroup
    WaitFor 10 "main window centred on the screen" MainWindowCentred
    local log rows
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    CheckLog "$log" "$kLoopbackMs"
    WaitFor 10 "bars on the chart as the log implies" ChartMatchesLog "$log" window
    WaitFor 5 "hour labels under the chart" ChartLabelsShown labels

    CloseBox
    WaitFor 10 "hidden main window after the close box" MainWindowHidden
    rows=$(RowCount "$log")
    WaitFor 15 "further rows while the window is hidden" LogHasRows "$log" $((rows + 2))
    TrayIconShown || Fail "the tray icon is gone while the window is hidden"
    ShotScreen screen-hidden

    ClickTrayIcon
    WaitFor 10 "main window shown again by a click on the tray icon" MainWindowViewable
    CheckLog "$log" "$kLoopbackMs"
    WaitFor 10 "bars on the chart after showing the window again" ChartMatchesLog "$log" window-again
    WaitFor 5 "hour labels under the chart after showing the window again" ChartLabelsShown labels-again
    IniHasLine Server=127.0.0.1
    IniHasLine PingOnStartup=1

    QuitByButton
}

# Echoes ignored by the namespace's stack: every measurement times out, rows end in 1000 and the
# bars are pure blue.
Case_echoes_ignored() {
    StartWith "$kLoopbackSettings" net.ipv4.icmp_echo_ignore_all=1
    local log
    log=$(LogPath 127.0.0.1)
    WaitFor 25 "two rows in the day's log file" LogHasRows "$log" 2
    CheckLog "$log" '^1000$'
    WaitFor 10 "blue bars on the chart as the log implies" ChartMatchesLog "$log" window
    QuitByButton
}

# A host that does not resolve gives no log file; the same run then logs a host typed into the
# host field, which shows that measuring went on all along, and the new host is saved.
Case_unresolvable_host() {
    StartWith "$(IniText Server=echolotse-e2e.invalid Interval=0 PingOnStartup=1)"
    # An absence needs an observation time: four one-second ticks after the window showed.
    sleep 4
    local files log
    files=$(OtherFiles)
    [ -z "$files" ] || Fail "files beside the program for an unresolvable host: $(tr '\n' ' ' <<<"$files")"

    ClickClient "${kHostFieldCentre[@]}"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 localhost
    log=$(LogPath localhost)
    WaitFor 20 "two rows for the typed host" LogHasRows "$log" 2
    CheckLog "$log" "$kLoopbackMs"
    files=$(OtherFiles)
    [ "$files" = "$(basename "$log")" ] || Fail "log files beside the program: $(tr '\n' ' ' <<<"$files")"
    IniHasLine Server=localhost
    QuitByButton
}

# The button "Fenster schließen" hides the window; starting the program again from the same folder
# brings it back (the way back on a desktop without a notification area); the second process ends
# and the first measures on.
Case_second_start_shows_window() {
    StartWith "$kLoopbackSettings"
    ClickClient "${kHideButtonCentre[@]}"
    WaitFor 10 "hidden main window after \"Fenster schließen\"" MainWindowHidden
    StartAgain 20
    [ "$E2E_SECOND_STATUS" = 0 ] || Fail "the second start ended with exit status $E2E_SECOND_STATUS"
    WaitFor 10 "main window shown again by the second start" MainWindowViewable
    local log
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    CheckLog "$log" "$kLoopbackMs"
    QuitByButton
}
