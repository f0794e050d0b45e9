# shellcheck shell=bash
# Whole-program cases of the day's chart, sourced by run_e2e.sh: the day drawn again at start
# from today's log file.

# Rows of earlier runs this day: 10 minutes each, in hours away from the current one, with
# their values (ms, 1000 = no reply).
kEarlierHours=(1 5 9 13 17 21)
kEarlierValues=(250 1000 0 480 90 999)

# EarlierRowSeconds <index>: where the row of kEarlierHours[index] starts (ten past the hour).
EarlierRowSeconds() { echo $((kEarlierHours[$1] * 3600 + 600)); }

# NearNow <seconds>: the second lies within an hour of the current time of day.
NearNow() {
    local now
    now=$((10#$(date +%H) * 3600 + 10#$(date +%M) * 60 + 10#$(date +%S)))
    (($1 > now - 3600 && $1 < now + 3600))
}

# AppendEarlierRows <log>: the earlier rows, with damage between them as a crash or an editor
# leaves it (a header again, a cut line, a foreign row).
AppendEarlierRows() {
    local log=$1 i s
    for i in "${!kEarlierHours[@]}"; do
        s=$(EarlierRowSeconds "$i")
        NearNow "$s" ||
            printf '%02d:10:00,%d,600,%d\r\n' "${kEarlierHours[$i]}" "$s" "${kEarlierValues[$i]}" >>"$log"
        # The damage is written whether or not the row before it is (a row near the current
        # time is left out, as the program draws the current hour itself).
        case $i in
        1) printf 'Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n' >>"$log" ;;
        2) # cut off: row 3 is lost with it (left out when row 3 is, or it would take row 4)
            NearNow "$(EarlierRowSeconds 3)" || printf '12:00:00,432' >>"$log" ;;
        3) printf 'Summe;;;\r\nx,1,2\r\n' >>"$log" ;;
        esac
    done
}

# PixelIs <x> <y> <RRGGBB>: the main window's pixel at client x, y has the colour.
PixelIs() {
    local report
    report=$(Shot pixel "$1" "$2" 1 1 "$3") || {
        E2E_WHY="screenshot failed"
        return 1
    }
    grep -q "^$3 count=1" <<<"$report" && return 0
    E2E_WHY="pixel $1,$2 is not $3"
    return 1
}

# EarlierBarsShown: every earlier row that the damage left whole is a bar in its colour at the
# bottom of its column, and the canvas above a reply's bar is free.
EarlierBarsShown() {
    local i s x bottom=$((E2E_CANVAS[1] + E2E_CANVAS[3] - 1)) top=$((E2E_CANVAS[1] + 2))
    for i in "${!kEarlierHours[@]}"; do
        s=$(EarlierRowSeconds "$i")
        NearNow "$s" && continue
        ((i == 3)) && continue # swallowed by the cut line before it
        x=$((E2E_CANVAS[0] + (s + 300) * E2E_CANVAS[2] / 86400))
        PixelIs "$x" "$bottom" "$(BarColour "${kEarlierValues[$i]}")" || return 1
        if ((kEarlierValues[i] < 999)); then
            PixelIs "$x" "$top" FFFFFF || return 1
        fi
    done
    # The cut line swallowed row 3: nothing there.
    s=$(EarlierRowSeconds 3)
    if ! NearNow "$s"; then
        x=$((E2E_CANVAS[0] + (s + 300) * E2E_CANVAS[2] / 86400))
        PixelIs "$x" "$bottom" FFFFFF || return 1
    fi
}

# OnHourLine <x>: the window's column x holds one of the canvas's hour lines.
OnHourLine() {
    local h
    for h in $(seq 1 23); do
        (($1 == E2E_CANVAS[0] + h * 3600 * E2E_CANVAS[2] / 86400)) && return 0
    done
    return 1
}

# RunRowsShown <log> <rows>: the first rows the run wrote are bars at their columns.
RunRowsShown() {
    local seconds value x bottom=$((E2E_CANVAS[1] + E2E_CANVAS[3] - 1))
    while IFS=, read -r _ seconds _ value; do
        value=${value%$'\r'}
        x=$((E2E_CANVAS[0] + seconds * E2E_CANVAS[2] / 86400))
        OnHourLine "$x" && continue
        PixelIs "$x" "$bottom" "$(BarColour "$value")" || return 1
    done < <(sed -n "2,$(($2 + 1))p" "$1")
}

# A run measures 127.0.0.1 and ends; rows of earlier runs (with damage) are in the same file.
# Started again with measuring off, the program shows all of them where their times are, and
# writes nothing.
Case_chart_redrawn_at_start() {
    StartWith "$kLoopbackSettings"
    local log checksum
    log=$(LogPath 127.0.0.1)
    WaitFor 20 "two rows in the day's log file" LogHasRows "$log" 2
    QuitByButton
    AppendEarlierRows "$log"
    checksum=$(md5sum <"$log")

    PrepareProgramFolder "$(IniText Server=127.0.0.1 Interval=0 PingOnStartup=0)"
    E2E_PROGRAM_STATUS=""
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindow
    WaitFor 15 "the earlier rows' bars at their places" EarlierBarsShown
    WaitFor 5 "the first run's bars at their places" RunRowsShown "$log" 2
    WaitFor 5 "hour labels under the chart" ChartLabelsShown labels
    Shot redrawn >/dev/null
    [ "$(md5sum <"$log")" = "$checksum" ] || Fail "the log file changed while the day was drawn"
    QuitByButton
}
