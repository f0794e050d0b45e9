# shellcheck shell=bash
# Whole-program cases: the program on an ordinary desktop, with the case's own session bus.
# Sourced by run_e2e.sh with lib.sh and cases.sh.

# BusSend <dbus-send arguments...>: a call on the case's session bus as the bus's own user.
BusSend() {
    local owner
    owner=$(stat -c %u:%g "$XDG_RUNTIME_DIR/bus")
    env DBUS_SESSION_BUS_ADDRESS="$E2E_BUS_ADDRESS" setpriv --reuid="${owner%%:*}" \
        --regid="${owner##*:}" --clear-groups -- dbus-send --session --print-reply=literal \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"
}

# ProgramOnBus: one of the bus's connections belongs to the program's process.
ProgramOnBus() {
    local name pid pids=()
    for name in $(BusSend org.freedesktop.DBus.ListNames 2>/dev/null | tr -s ' \n' '\n' | grep '^:'); do
        pid=$(BusSend org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            awk '{ print $NF }')
        [ "$pid" = "$E2E_PROGRAM_PID" ] && return 0
        pids+=("$pid")
    done
    E2E_WHY="connections of the processes ${pids[*]:-(none)}, the program is $E2E_PROGRAM_PID"
    return 1
}

BusChildrenGone() {
    local pid left=()
    for pid in "$@"; do Alive "$pid" && left+=("$pid"); done
    E2E_WHY="still running: ${left[*]}"
    [ ${#left[@]} -eq 0 ]
}

# An ordinary user's desktop session: the program talks to the session's bus (the one the
# desktop gives it, not one launched by itself), writes nothing into its home folder, and what
# the bus started for it (the accessibility bus, where installed) ends with the session.
Case_session_bus() {
    MarkFiles
    StartWith "$kLoopbackSettings" --as nobody:nogroup
    WaitFor 20 "the program's connection on the session bus" ProgramOnBus
    local log
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    QuitByButton
    [ ! -e "$HOME/.dbus" ] || Fail "a bus of its own was launched: $(find "$HOME/.dbus" | tr '\n' ' ')"
    NoStrayFiles

    local children=()
    mapfile -t children < <(pgrep -P "$E2E_BUS_PID")
    Note "processes the bus started: ${children[*]:-none}"
    Stop "$E2E_BUS_PID"
    WaitFor 15 "the bus's services ended with the bus" BusChildrenGone "${children[@]}"
}

AutostartEntry() { echo "$XDG_CONFIG_HOME/autostart/Echolotse.desktop"; }
AutostartEntryNames() {
    local exec
    exec=$(sed -n 's/^Exec=//p' "$(AutostartEntry)" 2>/dev/null)
    E2E_WHY="Exec=$exec"
    [ "$exec" = "$1 /AUTOSTART" ]
}
AutostartEntryGone() { [ ! -e "$(AutostartEntry)" ]; }

# The tray menu's "Mit der Anmeldung starten" switches start at login on: the entry names the
# program file where it is at that moment, also after the file was renamed while the program
# runs; the item again removes it. Alt+A, the out-of-sight box's access key, does nothing.
Case_autostart_after_rename() {
    StartWith "$kLoopbackSettings"
    WaitFor 10 "tray icon" TrayIconShown
    mv "$E2E_APP/echolotse" "$E2E_APP/echolotse-neu"
    xdotool windowactivate "$E2E_MAIN_WINDOW" 2>/dev/null || true
    WaitFor 10 "main window active" ActiveWindowIs "$E2E_MAIN_WINDOW"
    xdotool key --clearmodifiers alt+a
    NtMenuClick 5
    WaitFor 10 "autostart entry naming the renamed program" AutostartEntryNames "$E2E_APP/echolotse-neu"
    NtMenuClick 5
    WaitFor 10 "autostart entry removed by the item again" AutostartEntryGone
    QuitByButton
}

# The keyboard alone: from the host field Shift+Tab moves the focus to "Fenster schließen",
# whose press by Return hides the window (measuring goes on); the tray icon brings it back.
Case_return_presses_focused_button() {
    StartWith "$kLoopbackSettings"
    local geometry log rows
    read -r -a geometry <<<"$(Geometry "$E2E_MAIN_WINDOW")"
    xdotool mousemove $((geometry[0] + kHostFieldCentre[0])) $((geometry[1] + kHostFieldCentre[1])) click 1
    xdotool key --clearmodifiers shift+Tab
    xdotool key --clearmodifiers Return
    WaitFor 10 "main window hidden by Return on the focused hide button" MainWindowHidden
    log=$(LogPath 127.0.0.1)
    rows=$(RowCount "$log")
    WaitFor 15 "further rows while the window is hidden" LogHasRows "$log" $((rows + 2))
    ClickTrayIcon
    WaitFor 10 "main window shown again by the tray icon" MainWindowViewable
    QuitByButton
}
