# shellcheck shell=bash
# Whole-program cases of the line states, sourced by run_e2e.sh: a lossy line made by the
# namespace's nftables (echo replies dropped in the input hook, so that the echoes time out),
# the program's messages to a real notification service (dunst) counted on the case's own
# session bus with dbus-monitor (helpers of cases_notify.sh), the tray icon's amber picture.

# QlDropReplies <nft match|all|none>: which echo replies the program's namespace drops from now on.
QlDropReplies() {
    local ns=(nsenter -t "$E2E_PROGRAM_PID" -n --)
    "${ns[@]}" nft list table inet lossy >/dev/null 2>&1 || {
        "${ns[@]}" nft add table inet lossy &&
            "${ns[@]}" nft add chain inet lossy input '{ type filter hook input priority 0; }'
    } || Fail "cannot make an nftables table in the program's namespace"
    "${ns[@]}" nft flush chain inet lossy input
    case $1 in
    none) ;;
    all) "${ns[@]}" nft add rule inet lossy input icmp type echo-reply drop ;;
    *) "${ns[@]}" nft add rule inet lossy input icmp type echo-reply $1 drop ;;
    esac
}

# QlRunsOfThree <log> <row>: the runs of three or more failures in the log from that row on.
QlRunsOfThree() {
    LogValues "$1" | tail -n +$(($2 + 1)) |
        awk '$1 == 1000 { run++; next } { if (run >= 3) n++; run = 0 } END { if (run >= 3) n++; print n + 0 }'
}

# QlTrayAmber: the tray icon shows the amber "schlecht" mark (its solid amber bar).
QlTrayAmber() { NtTrayShows FFB000; }
QlTrayNotAmber() { ! QlTrayAmber; }

# QlEnough <log> <row> <since>: half a minute of random loss at least, and two runs of three.
QlEnough() {
    (($(date +%s) - $3 >= 30)) && (($(QlRunsOfThree "$1" "$2") >= 2))
}

# 40 % of the echo replies dropped at random for half a minute to a minute, with the window
# hidden: runs of three and more failures come again and again (each of them a down/up pair
# under the rule of N in a row alone), yet the user is told once "– NN % Verlust in den letzten
# 15 Sekunden" and once "wieder gut nach …", and never "antwortet nicht". The loss starts with
# every other reply dropped, so that the line's loss is known before the first random run (a
# run of three on a clean line is an outage, and is reported as one). The tray icon is amber
# while the line is bad, and its tool tip says so.
Case_quality_lossy_line() {
    command -v nft >/dev/null || Skip "no nft (scripts/install-deps.sh test)"
    NtSessionBus
    NtNotificationService
    StartWith "$(IniText Server=127.0.0.1 Interval=0 PingOnStartup=1 LossWindowMinutes=0.25 LossMinSamples=15)"
    local log bad good rows from since
    log=$(LogPath 127.0.0.1)
    CloseBox
    WaitFor 10 "hidden main window after the close box" MainWindowHidden
    WaitFor 20 "three rows in the day's log file" LogHasRows "$log" 3
    QlTrayNotAmber || Fail "the tray icon is amber on a clean line"

    QlDropReplies 'numgen inc mod 2 == 0'
    rows=$(RowCount "$log")
    WaitFor 20 "ten rows with every other reply dropped" LogHasRows "$log" $((rows + 10))
    QlDropReplies 'numgen random mod 100 < 40'
    from=$(RowCount "$log")
    since=$(date +%s)
    bad="Echolotse: 127.0.0.1 – [0-9]+ % Verlust in den letzten 1[0-9] Sekunden"
    WaitFor 30 "one \"schlecht\" notification" NtCallsMatching 1 "$bad"
    WaitFor 10 "the amber tray icon while the line is bad" QlTrayAmber
    local deadline=$((since + 60))
    until QlEnough "$log" "$from" "$since" || (($(date +%s) >= deadline)); do sleep 0.5; done
    Note "random loss: $(($(RowCount "$log") - from)) rows, $(QlRunsOfThree "$log" "$from") runs of three or more failures"
    NtCallsWith 0 "Echolotse: 127.0.0.1 antwortet nicht" ||
        Fail "runs of failures in the lossy stretch were reported as down: $E2E_WHY"

    QlDropReplies none
    good="Echolotse: 127.0.0.1 wieder gut nach [0-9]+ (Sekunden|Minute|Minuten) \(Verlust [0-9] %, Median [0-9]+ ms\)"
    WaitFor 60 "one \"wieder gut\" notification" NtCallsMatching 1 "$good"
    WaitFor 10 "the tray icon back to normal" QlTrayNotAmber
    NtCallsMatching 1 "$bad" && NtCallsMatching 1 "$good" && [ "$NT_CALLS" = 2 ] ||
        Fail "not exactly two notifications: $NT_CALLS calls ($(grep -h '^   string "Echolotse: ' "$E2E_TMP"/notify-*.call | tr '\n' ';'))"
    NtMenuClick 6
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS"
}
