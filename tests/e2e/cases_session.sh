# shellcheck shell=bash
# Whole-program cases with a desktop session: the program registers with a small X session
# manager of the tests' own (e2e_session_manager, XSMP over a local ICE socket) and gets the save
# requests and the end of the session that a desktop sends. A save request, a checkpoint or the
# save before a logout, changes nothing; only the end of the session (Die) ends the program.

E2E_SM_OUT="" # what the session manager reported, one event a line

# StartSessionManager: the manager in a network namespace of its own (its ICE socket is a path
# in /tmp, which the program's namespace reaches), commands through a pipe on descriptor 7.
StartSessionManager() {
    [ -x "${E2E_SESSION_MANAGER:-}" ] ||
        Skip "no session manager helper (E2E_SESSION_MANAGER; libsm-dev and libice-dev missing at build time?)"
    E2E_SM_OUT=$E2E_TMP/session-manager.log
    mkfifo "$E2E_TMP/session-manager.in"
    unshare -n -- "$E2E_SESSION_MANAGER" <"$E2E_TMP/session-manager.in" >"$E2E_SM_OUT" \
        2>"$E2E_TMP/session-manager.err" &
    E2E_PIDS+=($!)
    exec 7>"$E2E_TMP/session-manager.in"
    WaitFor 10 "session manager listening" grep -q '^listening ' "$E2E_SM_OUT"
    SESSION_MANAGER=$(sed -n 's/^listening //p' "$E2E_SM_OUT" | head -n 1)
    export SESSION_MANAGER
    Note "session manager at $SESSION_MANAGER"
}

# SessionSend <command>: one command to the manager (see SessionManager.cpp).
SessionSend() { printf '%s\n' "$1" >&7; }

SessionSaid() {
    grep -qx "$1" "$E2E_SM_OUT" && return 0
    E2E_WHY="the manager reported: $(tr '\n' ';' <"$E2E_SM_OUT")"
    return 1
}

# SessionSaveDoneCount: how many save requests the program has answered.
SessionSaveDoneCount() { grep -c '^save-done 1 1$' "$E2E_SM_OUT" || true; }

SessionSaveAnswered() { (($(SessionSaveDoneCount) >= $1)) || {
    E2E_WHY="the manager reported: $(tr '\n' ';' <"$E2E_SM_OUT")"
    return 1
}; }

# SessionSave <local|global|both> <shutdown 0|1>: one save request, answered by the program.
SessionSave() {
    local before
    before=$(SessionSaveDoneCount)
    SessionSend "save $1 $2"
    WaitFor 15 "the program's answer to the save request ($1, shutdown $2)" SessionSaveAnswered $((before + 1))
}

# StartInSession: the program started under the manager, registered, its first (local) save done.
StartInSession() {
    StartSessionManager
    StartWith "$kLoopbackSettings"
    WaitFor 15 "the program registered with the session manager" grep -q '^registered 1 ' "$E2E_SM_OUT"
    WaitFor 15 "the answer to the first save request" SessionSaveAnswered 1
}

# StillMeasuring: window and tray icon stay and two more rows reach the log.
StillMeasuring() {
    local log rows
    log=$(LogPath 127.0.0.1)
    rows=$(RowCount "$log")
    WaitFor 20 "two more rows in the day's log file after $1" LogHasRows "$log" $((rows + 2))
    Alive "$E2E_PROGRAM_PID" || Fail "the program ended after $1"
    MainWindowViewable || Fail "the main window is $(MapState "$E2E_MAIN_WINDOW") after $1"
    TrayIconShown || Fail "no tray icon after $1"
    ! SessionSaid "closed 1" || Fail "the program left the session after $1"
}

# SessionEnded: the program ends by itself with status 0 and its tray icon is gone.
SessionEnded() {
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS at the session's end"
    [ -z "$(TrayIconWindows)" ] || Fail "trayer still holds a window of the program"
}

# Checkpoints (save requests without a shutdown, of every kind) and a logout that is cancelled
# change nothing: the program keeps measuring with its window and tray icon.
Case_session_checkpoint_keeps_measuring() {
    StartInSession
    local type
    for type in both global local; do
        SessionSave "$type" 0
        SessionSend complete
        StillMeasuring "a checkpoint ($type)"
    done
    SessionSave both 1
    SessionSend cancel
    StillMeasuring "a cancelled logout"
    QuitByButton
}

# A session that asks for a local save only and then ends: the program ends at the Die.
Case_session_local_save_then_die_ends() {
    StartInSession
    SessionSave local 1
    MainWindowViewable || Fail "the main window is $(MapState "$E2E_MAIN_WINDOW") after the save request"
    SessionSend die
    SessionEnded
}

# A logout while the window is hidden in the tray: the program ends at the Die.
Case_session_logout_ends_hidden_window() {
    StartInSession
    CloseBox
    WaitFor 10 "main window hidden by the close box" MainWindowHidden
    SessionSave both 1
    Alive "$E2E_PROGRAM_PID" || Fail "the program ended at the save request, before the session's end"
    SessionSend die
    SessionEnded
}
