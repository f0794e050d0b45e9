# shellcheck shell=bash
# Whole-program cases for one program per folder, signals and odd folder names: SIGTERM, SIGINT
# and SIGHUP end the program as "Beenden" does and leave nothing behind; a second start with
# another TMPDIR and XDG_RUNTIME_DIR brings the running window forward; a lock left by kill -9
# does not block; from a folder whose name is Latin-1 or broken UTF-8 every file lands beside
# the program.

kLockFile=.Echolotse.lock

# SocketFiles: the program's socket files in its runtime folder.
SocketFiles() { find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'echolotse-*' -print 2>/dev/null; }

# NothingLeftBehind: no socket file in the runtime folder, no lock file beside the program.
NothingLeftBehind() {
    [ -z "$(SocketFiles)" ] || Fail "socket files left in XDG_RUNTIME_DIR: $(SocketFiles | tr '\n' ' ')"
    [ ! -e "$E2E_APP/$kLockFile" ] || Fail "the lock file is left beside the program"
}

# EndBySignal <signal>: the signal ends the program with exit status 0, its tray icon is gone,
# nothing is left behind; prints how long the end took (ms).
EndBySignal() {
    local signal=$1 icon=$E2E_TRAY_ICON start end
    start=$(NowNs)
    kill -s "$signal" "$E2E_PROGRAM_PID"
    WaitForProgramEnd 10
    end=$(NowNs)
    Note "SIG$signal: ended after $(((end - start) / 1000000)) ms"
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS after SIG$signal"
    [ -z "$(MapState "$icon")" ] || Fail "the tray icon's window is still there after SIG$signal"
    [ -z "$(TrayIconWindows)" ] || Fail "trayer still holds a window of the program after SIG$signal"
    NothingLeftBehind
}

kInfoButtonCentre=(403 295) # "Info" at client 379,269, 49x53

# The info dialog is open beside the main window.
InfoDialogShown() {
    local count
    count=$(VisibleProgramWindows | wc -l)
    E2E_WHY="$count visible windows of the program"
    ((count >= 2))
}

# SIGTERM, SIGINT and SIGHUP, each to a running program with rows in its log: it ends at once with
# exit status 0, tray icon removed, socket and lock file gone, the log of whole rows only. An open
# info dialog (before SIGINT) does not keep it alive.
Case_guard_signals_end_cleanly() {
    local signal log
    for signal in TERM INT HUP; do
        StartWith "$kLoopbackSettings"
        [ -n "$(SocketFiles)" ] || Fail "no socket file in XDG_RUNTIME_DIR while the program runs"
        [ -f "$E2E_APP/$kLockFile" ] || Fail "no lock file beside the running program"
        log=$(LogPath 127.0.0.1)
        WaitFor 20 "two more rows in the day's log file" LogHasRows "$log" $(($(RowCount "$log") + 2))
        if [ "$signal" = INT ]; then
            ClickClient "${kInfoButtonCentre[@]}"
            WaitFor 10 "the info dialog beside the main window" InfoDialogShown
        fi
        EndBySignal "$signal"
        CheckLog "$log" "$kLoopbackMs"
        E2E_PROGRAM_PID="" E2E_PROGRAM_STATUS=""
    done
}

# StartAgainWith <seconds> <env assignment...>: a second start as in StartAgain, with some of
# the environment changed.
StartAgainWith() {
    local seconds=$1 envList=() pid deadline
    shift
    mapfile -t envList < <(ProgramEnv)
    (cd "$HOME" && exec env -i "${envList[@]}" "$@" nsenter -t "$E2E_PROGRAM_PID" -n -m -- "$E2E_APP/echolotse") \
        >"$E2E_TMP/second.err" 2>&1 &
    pid=$!
    deadline=$(($(NowNs) + seconds * 1000000000))
    while Alive "$pid" && (($(NowNs) < deadline)); do sleep 0.1; done
    if Alive "$pid"; then
        E2E_PIDS+=("$pid")
        Fail "the second start of the program did not end within ${seconds}s"
    fi
    wait "$pid" && E2E_SECOND_STATUS=0 || E2E_SECOND_STATUS=$?
}

# A second start from the same folder with another TMPDIR, then with another (or no)
# XDG_RUNTIME_DIR, brings the hidden window forward and ends with 0: the folder decides, never
# the environment, so there are never two programs writing one log.
Case_guard_second_start_other_environment() {
    StartWith "$kLoopbackSettings"
    mkdir -p "$E2E_TMP/tmp2" "$E2E_TMP/run2"
    chmod 0700 "$E2E_TMP/run2"
    local env
    for env in "TMPDIR=$E2E_TMP/tmp2" "XDG_RUNTIME_DIR=$E2E_TMP/run2" "XDG_RUNTIME_DIR="; do
        ClickClient "${kHideButtonCentre[@]}"
        WaitFor 10 "hidden main window after \"Fenster schließen\"" MainWindowHidden
        StartAgainWith 20 "$env"
        [ "$E2E_SECOND_STATUS" = 0 ] ||
            Fail "the second start with $env ended with $E2E_SECOND_STATUS: $(cat "$E2E_TMP/second.err")"
        WaitFor 10 "main window shown again by the second start with $env" MainWindowViewable
    done
    local log
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    CheckLog "$log" "$kLoopbackMs"
    # One program: one row per measurement second, never two.
    [ -z "$(LogSeconds "$log" | sort | uniq -d)" ] || Fail "two rows for one second: two programs wrote the log"
    QuitByButton
    NothingLeftBehind
}

# Killed with SIGKILL, the program leaves its lock file (and socket file); the next start from
# the folder runs all the same, measures, and ends cleanly.
Case_guard_stale_lock_after_kill() {
    StartWith "$kLoopbackSettings"
    local log
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    kill -KILL "$E2E_PROGRAM_PID"
    WaitForProgramEnd 10
    [ -f "$E2E_APP/$kLockFile" ] || Fail "no lock file left by the killed program (the case proves nothing)"
    E2E_PROGRAM_PID="" E2E_PROGRAM_STATUS=""
    local rows
    rows=$(RowCount "$log")
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindow
    WaitFor 20 "rows from the new start" LogHasRows "$log" $((rows + 2))
    QuitByButton
    NothingLeftBehind
}

# NothingOutsideTheFolder: since MarkFiles, no settings or log file appeared anywhere but in the
# program's folder (the temp tree, "/", /tmp, the current folder $HOME).
NothingOutsideTheFolder() {
    local stray
    local names=(\( -iname '*PINGPROTOKOLL*' -o -iname 'Echolotse.ini*' \))
    stray=$({
        find "$E2E_TMP" -path "$E2E_APP" -prune -o -newer "$E2E_TMP/start.mark" "${names[@]}" -print
        find / /tmp -maxdepth 1 -newer "$E2E_TMP/start.mark" "${names[@]}" -print
    } 2>/dev/null)
    [ -z "$stray" ] || Fail "files written outside the program's folder: $(tr '\n' ' ' <<<"$stray")"
}

# StartFromFolder <folder name bytes>: the program's folder under that name, started there.
StartFromFolder() {
    PrepareProgramFolder "$kLoopbackSettings"
    local odd="$E2E_TMP/$1"
    mv "$E2E_APP" "$odd"
    E2E_APP=$odd
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindow
}

# From a folder whose name is Latin-1 ("lat\xe9") or broken UTF-8, the settings file is written
# and the log rows land beside the program, nowhere else; SIGTERM ends it cleanly.
Case_guard_odd_folder_names() {
    local name log rootIni=absent
    [ -e /Echolotse.ini ] && rootIni=present
    for name in $'lat\xe9' $'bad\xff\xfe\xc3(x'; do
        MarkFiles
        StartFromFolder "$name"
        log=$(LogPath 127.0.0.1)
        WaitFor 20 "two rows in the day's log file beside the program" LogHasRows "$log" 2
        CheckLog "$log" "$kLoopbackMs"
        IniHasLine Server=127.0.0.1
        IniHasLine Interval=0
        [ "$(OtherFiles)" = "$(basename "$log")" ] || Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
        EndBySignal TERM
        NothingOutsideTheFolder
        [ $rootIni = present ] || [ ! -e /Echolotse.ini ] || Fail "the program wrote /Echolotse.ini"
        E2E_PROGRAM_PID="" E2E_PROGRAM_STATUS=""
    done
}

# The running program hangs (stopped with SIGSTOP): a second start gets no answer, does not run
# a second measuring program beside it, says why on stderr and ends with exit status 1; once the
# first goes on, it is the only one measuring and ends as usual.
Case_guard_hung_program_is_not_joined() {
    StartWith "$kLoopbackSettings"
    local log
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    kill -STOP "$E2E_PROGRAM_PID"
    StartAgainWith 20 "TMPDIR=$E2E_TMP"
    kill -CONT "$E2E_PROGRAM_PID"
    [ "$E2E_SECOND_STATUS" = 1 ] ||
        Fail "the second start beside a hung program ended with $E2E_SECOND_STATUS: $(cat "$E2E_TMP/second.err")"
    grep -q "läuft in diesem Ordner schon (Prozess $E2E_PROGRAM_PID), es antwortet nicht" "$E2E_TMP/second.err" ||
        Fail "the second start did not say why it ends: $(cat "$E2E_TMP/second.err")"
    local rows
    rows=$(RowCount "$log")
    WaitFor 20 "rows again from the first program" LogHasRows "$log" $((rows + 2))
    # The first program may end the measurement it was stopped in and start the next in the
    # same second once it runs again: one second with two rows is that catch-up. A second
    # program writing beside it would give a second with two rows again and again.
    local doubled
    doubled=$(LogSeconds "$log" | sort | uniq -d | wc -l)
    ((doubled <= 1)) || Fail "$doubled seconds with two rows: two programs wrote the log"
    QuitByButton
    NothingLeftBehind
}
