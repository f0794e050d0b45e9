# shellcheck shell=bash
# Whole-program cases over IPv6: the program measures ::1 (typed, and behind a name that has
# only an IPv6 address) and writes its rows to the file named after the host, with each ":" of
# a typed IPv6 address turned into "-"; echoes ignored over IPv6 time out. Sourced by run_e2e.sh
# with lib.sh, cases.sh and cases_faults.sh (StartInMounts).

# A typed IPv6 address, as an ordinary user: rows of 0 or 1 ms in "--1@<day>-PINGPROTOKOLL.CSV",
# no other file, green bars, and the address kept in the settings file as it was typed.
Case_ipv6_loopback() {
    StartWith "$(IniText Server=::1 Interval=0 PingOnStartup=1)" --as nobody:nogroup
    local log files
    log=$(LogPath --1)
    WaitFor 20 "two rows in the day's log file of ::1" LogHasRows "$log" 2
    CheckLog "$log" "$kLoopbackMs"
    files=$(OtherFiles)
    [ "$files" = "$(basename "$log")" ] || Fail "log files beside the program: $(tr '\n' ' ' <<<"$files")"
    WaitFor 10 "bars on the chart as the log implies" ChartMatchesLog "$log" window
    IniHasLine Server=::1
    QuitByButton
}

# Echoes ignored over IPv6 (IPv4 would still answer): every measurement of [::1] times out,
# rows end in 1000 in "[--1]@<day>-PINGPROTOKOLL.CSV".
Case_ipv6_echoes_ignored() {
    StartWith "$(IniText 'Server=[::1]' Interval=0 PingOnStartup=1)" net.ipv6.icmp.echo_ignore_all=1
    local log
    log=$(LogPath '[--1]')
    WaitFor 25 "two rows in the day's log file of [::1]" LogHasRows "$log" 2
    CheckLog "$log" '^1000$'
    QuitByButton
}

# A name that has only an IPv6 address (in the namespace's own /etc/hosts; an address put on lo,
# as glibc answers an IPv4 lookup of a name on "::1" with 127.0.0.1) is measured over IPv6, not
# reported as a name error; its rows go to the file named after the name. A name with both
# kinds is measured over IPv4: with IPv4 echoes ignored it times out.
Case_ipv6_only_name() {
    PrepareProgramFolder "$(IniText Server=echolotse-e2e.invalid Interval=0 PingOnStartup=1)"
    mkdir -p "$E2E_TMP/harness-run"
    printf '127.0.0.1 localhost\nfd00:e::6 nur6.test\n127.0.0.1 beide.test\nfd00:e::6 beide.test\n' \
        >"$E2E_TMP/harness-run/hosts"
    chmod 0644 "$E2E_TMP/harness-run/hosts"
    StartInMounts 'mount --bind "$E2E_TMP/harness-run/hosts" /etc/hosts' "${kReplySysctls[@]}" \
        net.ipv4.icmp_echo_ignore_all=1
    WaitForMainWindow
    nsenter -t "$E2E_PROGRAM_PID" -n -- ip -6 addr add fd00:e::6/128 dev lo nodad ||
        Fail "cannot put fd00:e::6 on the program's loopback"
    local log files
    ClickClient "${kHostFieldCentre[@]}"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 nur6.test
    log=$(LogPath nur6.test)
    WaitFor 20 "two rows for the IPv6-only name" LogHasRows "$log" 2
    CheckLog "$log" "$kLoopbackMs"

    ClickClient "${kHostFieldCentre[@]}"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 beide.test
    log=$(LogPath beide.test)
    WaitFor 25 "two rows for the name with both kinds" LogHasRows "$log" 2
    CheckLog "$log" '^1000$'
    files=$(OtherFiles | sort | tr '\n' ' ')
    [ "$files" = "BEIDE.TEST@$(date +%Y.%m.%d)-PINGPROTOKOLL.CSV NUR6.TEST@$(date +%Y.%m.%d)-PINGPROTOKOLL.CSV " ] ||
        Fail "log files beside the program: $files"
    QuitByButton
}
