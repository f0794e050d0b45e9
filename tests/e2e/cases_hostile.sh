# shellcheck shell=bash
# Whole-program cases: hostile host names, from the settings file, typed into the host field and
# pasted into it. Whatever the name, the program does not crash, its window keeps reacting
# between measurements, nothing is written outside its folder and the settings file keeps one
# section with one line per key. Helpers (StartInMounts, IniWellFormed, MarkFiles, NoStrayFiles,
# HideAndShow, TypeHost) are in cases_faults.sh.

# A name of 100,000 characters in the settings file: it cannot be resolved, the field holds what
# it can, the file is not rewritten with it; a host typed afterwards is measured and saved.
Case_hostile_long_name_from_settings() {
    MarkFiles
    local long
    long=$(head -c 100000 /dev/zero | tr '\0' 'a')
    StartWith "$(IniText "Server=$long" Interval=0 PingOnStartup=1)"$'\n'
    sleep 3
    HideAndShow
    [ -z "$(OtherFiles)" ] || Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    IniWellFormed "$E2E_APP/Echolotse.ini" "Server=$long" Interval=0 PingOnStartup=1
    TypeHost localhost
    local log
    log=$(LogPath localhost)
    WaitFor 15 "two rows for the typed host" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,2}$'
    IniWellFormed "$E2E_APP/Echolotse.ini" Server=localhost Interval=0 PingOnStartup=1
    NoStrayFiles
    QuitByButton
}

# Names that do not resolve here, typed one after the other after a start with a non-ASCII name:
# placeholders, escapes, backslashes, path parts. Then a numeric form that does resolve and
# gives an odd file name: its rows land beside the program.
Case_hostile_typed_names() {
    MarkFiles
    StartWith "$(IniText Server=bücher.example Interval=0 PingOnStartup=1)"$'\n'
    local name
    for name in '%1' 'a\tb' '\\server\share' '../x' 'a/b' '%2\n'; do
        TypeHost "$name"
        sleep 1.5
        [ "$(grep -c $'^Server=' "$E2E_APP/Echolotse.ini")" = 1 ] ||
            Fail "after typing '$name' the settings file has not one Server line"
    done
    [ -z "$(OtherFiles)" ] || Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    HideAndShow
    TypeHost 0x7f.1
    local log
    log=$(LogPath 0x7f.1)
    WaitFor 15 "two rows for 0x7f.1" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,2}$'
    [ "$(OtherFilesAfterTyping 0x7f.1)" = "$(basename "$log")" ] ||
        Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    IniWellFormed "$E2E_APP/Echolotse.ini" Server=0x7f.1 Interval=0 PingOnStartup=1
    NoStrayFiles
    QuitByButton
}

# HostsWithUnsafeNames: an /etc/hosts for the program alone in which names that are unsafe as
# file names resolve to 127.0.0.1 (a local hosts file or a resolver can answer such names).
kUnsafeNames=('../x' 'a/b' 'x/..' 'a*b' 'a?b' 'a|b' $'a\001b\033c' 'a<b>' "$(printf 'h%.0s' {1..300})")
StartWithUnsafeHosts() {
    PrepareProgramFolder "$1"
    { printf '127.0.0.1 localhost\n'; printf '127.0.0.1 %s\n' "${kUnsafeNames[@]}"; } >"$E2E_TMP/harness-run/hosts"
    chmod 0644 "$E2E_TMP/harness-run/hosts"
    StartInMounts 'mount --bind "$E2E_TMP/harness-run/hosts" /etc/hosts' "${kReplySysctls[@]}"
    WaitForMainWindow
}

# Names that do resolve and would leave the folder, hold wildcards, control characters or are
# too long for a file name: every echo is answered, no row is written anywhere, the window
# reacts. A pasted value with CR LF is saved as one line. Then a plain host is measured.
Case_hostile_resolving_names() {
    MarkFiles
    StartWithUnsafeHosts "$(IniText "Server=${kUnsafeNames[0]}" Interval=0 PingOnStartup=1)"$'\n'
    sleep 2
    local name
    for name in 'a/b' 'x/..' 'a*b' 'a|b' "${kUnsafeNames[8]}"; do
        TypeHost "$name"
        sleep 1.5
    done
    HideAndShow
    [ -z "$(OtherFiles)" ] || Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    NoStrayFiles
    IniWellFormed "$E2E_APP/Echolotse.ini" "Server=${kUnsafeNames[8]}" Interval=0 PingOnStartup=1

    # A value with line breaks, pasted: only its first line reaches the settings file.
    if command -v xclip >/dev/null; then
        printf 'localhost\r\nPingOnStartup=0\r\n[Options]' | xclip -selection clipboard -loops 1 -i &
        E2E_PIDS+=($!)
        sleep 0.5
        TypeHost ""
        xdotool key --clearmodifiers ctrl+a ctrl+v
        sleep 1.5
        IniWellFormed "$E2E_APP/Echolotse.ini" Server=localhost Interval=0 PingOnStartup=1
    else
        Note "no xclip: the pasted value with line breaks is not tried (scripts/install-deps.sh)"
    fi

    TypeHost localhost
    local log
    log=$(LogPath localhost)
    WaitFor 15 "two rows for localhost" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,2}$'
    [ "$(OtherFilesAfterTyping localhost)" = "$(basename "$log")" ] ||
        Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    NoStrayFiles
    QuitByButton
}

# Control characters and a name of 300 characters from the settings file, both resolving: the
# program measures them without a row, then a typed host gets its rows.
Case_hostile_control_characters() {
    MarkFiles
    StartWithUnsafeHosts "$(IniText "Server=${kUnsafeNames[6]}" Interval=0 PingOnStartup=1)"$'\n'
    sleep 3
    [ -z "$(OtherFiles)" ] || Fail "files beside the program: $(OtherFiles | tr '\n' ' ')"
    HideAndShow
    IniWellFormed "$E2E_APP/Echolotse.ini" "Server=${kUnsafeNames[6]}" Interval=0 PingOnStartup=1
    TypeHost 127.1
    local log
    log=$(LogPath 127.1)
    WaitFor 15 "two rows for 127.1" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,2}$'
    NoStrayFiles
    QuitByButton
}
