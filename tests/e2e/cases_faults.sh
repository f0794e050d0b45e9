# shellcheck shell=bash
# Whole-program cases: faults of the disk, the settings file and the network. Each fault ends in
# the program measuring on, losing rows as whole lines only and never its settings; where the
# fault goes away, rows come again. Sourced by run_e2e.sh with lib.sh and cases.sh; the helpers
# here (a start in a mount namespace of its own, the settings file's form, files written outside
# the program's folder) serve cases_hostile.sh too.

# The loopback settings as a whole file: a command substitution (IniText) drops the last line's
# LF, which the checks of the settings file's form would count against the program.
kLoopbackIni=$kLoopbackSettings$'\n'

# StartInMounts <setup commands> [--as user:group] [sysctl=value...]: starts the program as
# StartProgram does, but first runs the setup commands (bash, as root) in a private mount
# namespace of its own, so that a tmpfs or a bind mount made there is seen by the program only.
# The program's files are then read through ProgramFolderCopy.
StartInMounts() {
    local setup=$1
    shift
    StartSessionBus "$@"
    (cd "$HOME" && exec env E2E_DIR="$E2E_DIR" MOUNTS_LOCALE="$E2E_LOCALE" MOUNTS_APP="$E2E_APP" \
        MOUNTS_TMP="$E2E_TMP" unshare -m --propagation private -- bash -c '
            set -euo pipefail
            source "$E2E_DIR/lib.sh"
            E2E_LOCALE=$MOUNTS_LOCALE E2E_APP=$MOUNTS_APP E2E_TMP=$MOUNTS_TMP
            '"$setup"'
            InNamespace "$@" -- "$E2E_APP/echolotse"' bash "$@") >"$E2E_TMP/program.err" 2>&1 &
    E2E_PROGRAM_PID=$!
    E2E_PIDS+=("$E2E_PROGRAM_PID")
    Note "program started in its own mounts (pid $E2E_PROGRAM_PID, TZ=$TZ, $E2E_LOCALE)"
}

# ProgramFolderCopy: the program's folder as the program sees it (logs and settings, not the
# program or filler), copied to $E2E_TMP/seen; prints that folder.
ProgramFolderCopy() {
    rm -rf "$E2E_TMP/seen"
    mkdir -p "$E2E_TMP/seen"
    nsenter -t "$E2E_PROGRAM_PID" -m -- tar -C "$E2E_APP" --exclude=./echolotse --exclude=./filler \
        -cf - . | tar -C "$E2E_TMP/seen" -xf -
    echo "$E2E_TMP/seen"
}

# IniWellFormed <file> <line>...: every line ends in CR LF, the file has exactly one section
# line "[Options]" and every given line exactly once.
IniWellFormed() {
    local file=$1 line count
    shift
    [ "$(awk 'END { print NR }' "$file")" = "$(grep -c $'\r$' "$file")" ] &&
        [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] ||
        Fail "$(basename "$file") has a line without CR LF: $(od -c "$file" | head -n 8)"
    count=$(grep -c '^\[' "$file" || true)
    [ "$count" = 1 ] && grep -qx $'\\[Options\\]\r' "$file" ||
        Fail "$(basename "$file") has $count section lines: $(head -c 300 "$file" | od -c | head -n 8)"
    for line in "$@"; do
        count=$(grep -cxF "$line"$'\r' "$file" || true)
        [ "$count" = 1 ] || Fail "$(basename "$file") has the line '$line' $count times: $(head -c 400 "$file")"
    done
}

# MarkFiles, then StrayFiles: what was written since the mark outside the program's folder, in
# the case's temp folder (its home is the program's working folder), beside it and at the top
# of the file system. The program's run-time, cache and configuration folders are its own.
MarkFiles() { touch "$E2E_TMP/start.mark"; }
StrayFiles() {
    find "$E2E_TMP" -mindepth 1 \( -path "$E2E_APP" -o -path "$E2E_TMP/run" -o \
        -path "$E2E_TMP/cache" -o -path "$E2E_TMP/harness-run" -o -path "$E2E_TMP/seen" \) -prune \
        -o -newer "$E2E_TMP/start.mark" ! -name '*.log' ! -name '*.err' -print
    find / /tmp -maxdepth 1 -newer "$E2E_TMP/start.mark" -iname '*PINGPROTOKOLL*' -print 2>/dev/null
    return 0
}
NoStrayFiles() {
    local stray
    stray=$(StrayFiles)
    [ -z "$stray" ] || Fail "files written outside the program's folder: $(tr '\n' ' ' <<<"$stray")"
}

# HideAndShow: the window still reacts: the close box hides it, the tray icon brings it back.
HideAndShow() {
    CloseBox
    WaitFor 10 "hidden main window after the close box" MainWindowHidden
    ClickTrayIcon
    WaitFor 10 "main window shown again by the tray icon" MainWindowViewable
}

# TypeHost <text>: replaces the host field's text as a user types it. The click goes without
# --sync: xdotool waits about 15 s for a pointer move when the pointer already stands there.
TypeHost() {
    local geometry
    read -r -a geometry <<<"$(Geometry "$E2E_MAIN_WINDOW")"
    xdotool mousemove $((geometry[0] + kHostFieldCentre[0])) $((geometry[1] + kHostFieldCentre[1])) click 1
    xdotool key --clearmodifiers ctrl+a
    xdotool type --clearmodifiers --delay 15 -- "$1"
}

# A read-only program folder, as an ordinary user (an installed program): the settings come
# from and go to $XDG_CONFIG_HOME/echolotse/, the rows to ~/.local/share/echolotse/, both made
# private; nothing lands beside the program, and the folder's own settings file is not read.
Case_fault_readonly_folder() {
    PrepareProgramFolder "$kLoopbackIni"
    local config=$XDG_CONFIG_HOME/echolotse data=$HOME/.local/share/echolotse
    mkdir -p "$config"
    mv "$E2E_APP/Echolotse.ini" "$config/Echolotse.ini"
    printf '[Options]\r\nServer=not-this-one.example\r\n' >"$E2E_APP/Echolotse.ini"
    MarkFiles
    StartProgram --as nobody:nogroup "${kReplySysctls[@]}"
    chmod 0555 "$E2E_APP" # StartProgram hands the folder to the user; it stays read-only
    WaitForMainWindow
    TypeHost localhost
    local log
    log="$data/$(basename "$(LogPath localhost)")"
    WaitFor 15 "rows in the user's data folder" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,2}$'
    IniWellFormed "$config/Echolotse.ini" Server=localhost Interval=0 PingOnStartup=1
    [ "$(stat -c %a "$config")" = 700 ] && [ "$(stat -c %a "$data")" = 700 ] ||
        Fail "the user's folders are not private: $(stat -c '%a %n' "$config" "$data")"
    [ -e "$data/.Echolotse.lock" ] || Fail "no lock in the user's data folder"
    local files
    files=$(OtherFiles)
    [ -z "$files" ] || Fail "files in the read-only folder: $(tr '\n' ' ' <<<"$files")"
    grep -q 'not-this-one' "$E2E_APP/Echolotse.ini" || Fail "the folder's settings file changed"
    chmod 0755 "$E2E_APP"
    QuitByButton
}

# A full disk: the program's folder is a tmpfs that holds the program, its settings file and a
# day's log whose last page has room for one more row; a filler takes all else. The next row
# fits, the one after it is cut by the disk and taken back whole; measuring goes on. A host
# typed meanwhile cannot be saved: the settings file stays byte for byte, no temp file is left.
Case_fault_full_disk() {
    PrepareProgramFolder "$kLoopbackIni"
    local log kib
    log=$(LogPath 127.0.0.1)
    # The log fills its first 4 KiB page up to 25 bytes; a row is 19 or 20 bytes.
    {
        printf 'Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n'
        local i
        for ((i = 0; i < 202; i++)); do printf '00:00:00,0,1,0\r\n'; done
    } >"$log"
    local need=$((4096 - 25 - $(stat -c %s "$log")))
    ((need >= 16)) || Fail "log template too long ($need)"
    # One row "00:00:00,0,1,<zeros>" CR LF of exactly the missing length.
    printf '00:00:00,0,1,%s\r\n' "$(head -c $((need - 15)) /dev/zero | tr '\0' '0')" >>"$log"
    [ "$(stat -c %s "$log")" = $((4096 - 25)) ] || Fail "log template is $(stat -c %s "$log") bytes"
    cp -p "$E2E_APP/Echolotse.ini" "$E2E_TMP/ini.before"
    mkdir -p "$E2E_TMP/source"
    cp -p "$E2E_APP"/* "$E2E_TMP/source/"
    kib=$(($(du -sk "$E2E_APP" | cut -f1) + 256))
    StartInMounts "
        mount -t tmpfs -o size=${kib}k,mode=0755 echolotse-full \"\$E2E_APP\"
        cp -p \"\$E2E_TMP\"/source/* \"\$E2E_APP\"/
        dd if=/dev/zero of=\"\$E2E_APP/filler\" bs=4k 2>/dev/null || true
        sync" "${kReplySysctls[@]}"
    WaitForMainWindow
    local seen rows
    WaitFor 15 "the one row that fits" FullDiskRows 204
    TypeHost localhost
    sleep 4
    seen=$(ProgramFolderCopy)
    rows=$(RowCount "$seen/$(basename "$log")")
    [ "$rows" = 204 ] || Fail "$rows rows on a full disk, 204 fit"
    CheckLog "$seen/$(basename "$log")" '^([0-9]{1,2}|0+)$'
    cmp -s "$seen/Echolotse.ini" "$E2E_TMP/ini.before" ||
        Fail "the settings file changed on a full disk: $(od -c "$seen/Echolotse.ini" | head -n 6)"
    local files
    files=$(cd "$seen" && ls -A | grep -v -x -e Echolotse.ini -e hilfe.htm -e .Echolotse.lock -e "$(basename "$log")" || true)
    [ -z "$files" ] || Fail "files left on the full disk: $(tr '\n' ' ' <<<"$files")"
    HideAndShow
    QuitByButton
}
FullDiskRows() {
    local seen rows
    seen=$(ProgramFolderCopy)
    rows=$(RowCount "$seen/$(basename "$(LogPath 127.0.0.1)")")
    E2E_WHY="$rows rows"
    ((rows >= $1))
}

# The day's log path taken by a folder: no row, nothing inside that folder; once it is gone,
# the rows come.
Case_fault_log_path_is_folder() {
    MarkFiles
    PrepareProgramFolder "$kLoopbackIni"
    local log
    log=$(LogPath 127.0.0.1)
    mkdir "$log"
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindow
    sleep 3
    [ -z "$(ls -A "$log")" ] || Fail "files inside the folder in the log's place: $(ls -A "$log")"
    [ "$(OtherFiles)" = "$(basename "$log")" ] || Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    HideAndShow
    rmdir "$log"
    WaitFor 15 "rows once the folder is gone" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,2}$'
    NoStrayFiles
    QuitByButton
}

# No ICMP socket of either kind (an ordinary user, ping_group_range closed): every measurement
# fails with 11050, its rows end in 1000, its bars are blue, and measuring goes on.
Case_fault_no_icmp_socket() {
    StartWith "$kLoopbackIni" --as nobody:nogroup "net.ipv4.ping_group_range=1 0"
    local log
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "three rows in the day's log file" LogHasRows "$log" 3
    CheckLog "$log" '^1000$'
    WaitFor 10 "blue bars on the chart as the log implies" ChartMatchesLog "$log" window
    QuitByButton
}

# SettingsGarbage <file> <bytes>: random bytes without a section line of their own.
SettingsGarbage() { head -c "$2" /dev/urandom | tr '[' '{' >"$1"; }

# WaitForMainWindowTimed: as WaitForMainWindow, and notes how long the window took to show.
WaitForMainWindowTimed() {
    local started=$1
    WaitFor 30 "visible main window titled \"Echolotse\"" MainWindowShown
    Note "start-up to the main window: $((($(NowNs) - started) / 1000000)) ms"
    WaitForMainWindow
}

# The settings file replaced by binary garbage: the program starts with the defaults (30 s,
# the placeholder host, not measuring), keeps every byte of the garbage and adds its section.
Case_fault_settings_garbage() {
    PrepareProgramFolder ""
    SettingsGarbage "$E2E_APP/Echolotse.ini" 65536
    cp -p "$E2E_APP/Echolotse.ini" "$E2E_TMP/ini.before"
    local started
    started=$(NowNs)
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindowTimed "$started"
    HideAndShow
    local size
    size=$(stat -c %s "$E2E_TMP/ini.before")
    cmp -s -n "$size" "$E2E_APP/Echolotse.ini" "$E2E_TMP/ini.before" ||
        Fail "the garbage in the settings file was not kept byte for byte"
    [ "$(tail -c +$((size + 1)) "$E2E_APP/Echolotse.ini" | tr -d '\r\n')" = "[Options]Interval=6" ] ||
        Fail "added to the settings file: $(tail -c +$((size + 1)) "$E2E_APP/Echolotse.ini" | od -c | head -n 4)"
    [ -z "$(OtherFiles)" ] || Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    QuitByButton
}

# A settings file of garbage up to its size limit (1 MiB) with the program's section at its end:
# the settings are found, measuring starts and the rows come; the file keeps its bytes. (A larger
# file is refused: the unit tests and the headless cases show it.)
Case_fault_settings_at_limit() {
    PrepareProgramFolder ""
    local section
    section=$'\r\n'"$kLoopbackIni"
    SettingsGarbage "$E2E_APP/Echolotse.ini" $((1048576 - ${#section}))
    printf '%s' "$section" >>"$E2E_APP/Echolotse.ini"
    [ "$(stat -c %s "$E2E_APP/Echolotse.ini")" -le 1048576 ] || Fail "the settings file is over 1 MiB"
    cp -p "$E2E_APP/Echolotse.ini" "$E2E_TMP/ini.before"
    local started log
    started=$(NowNs)
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindowTimed "$started"
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,2}$'
    HideAndShow
    cmp -s "$E2E_APP/Echolotse.ini" "$E2E_TMP/ini.before" ||
        Fail "the settings file changed although every value was written unchanged"
    QuitByButton
}
