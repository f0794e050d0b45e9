# shellcheck shell=bash
# Whole-program cases of the history window, sourced by run_e2e.sh: past days' log files beside
# the program, the window opened by a double click on the day chart and by the tray menu's
# "Verlauf…", its heatmap's colours checked on the screen, a screenshot kept as an artifact.

# HsLogPath <days back>: the host 127.0.0.1's log file of that day, as the program names it.
HsLogPath() {
    local name LC_ALL=C.UTF-8
    name="127.0.0.1@$(date -d "-$1 day" +%Y.%m.%d)-PingProtokoll.csv"
    echo "$E2E_APP/${name^^}"
}

# HsWriteDays: one day ago every echo failed (one row an hour), three days ago replies of 20 ms
# from 08:00 to 10:59, two days ago no file at all.
HsWriteDays() {
    local h log
    log=$(HsLogPath 1)
    printf 'Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n' >"$log"
    for h in $(seq 0 23); do
        printf '%02d:00:00,%d,3600,1000\r\n' "$h" $((h * 3600)) >>"$log"
    done
    log=$(HsLogPath 3)
    printf 'Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n' >"$log"
    for h in 8 9 10; do
        printf '%02d:00:00,%d,3600,20\r\n' "$h" $((h * 3600)) >>"$log"
    done
}

# HsWindowShown: a visible window of the program titled "Verlauf – 127.0.0.1"; its id in
# HS_WINDOW.
HsWindowShown() { ProgramWindowTitled "Verlauf – 127.0.0.1" && HS_WINDOW=$E2E_FOUND_WINDOW; }
HsWindowGone() { ! HsWindowShown; }

# HsCount <report> <colour>: the pixel count of the colour in the helper's report.
HsCount() { sed -n "s/^$2 count=\([0-9]*\).*/\1/p" <<<"$1"; }

# HsHeatmapShown <shot-name>: the heatmap's cells on the screen: a whole row of red (the day of
# failures, 24 hours across), green cells (the day of replies) and many grey cells (the days
# without a file, the hours without a measurement). The screenshot stays as an artifact.
HsHeatmapShown() {
    local geometry report red green grey redCols
    read -r -a geometry <<<"$(Geometry "$HS_WINDOW")"
    report=$(XDG_RUNTIME_DIR=$E2E_TMP/harness-run "$E2E_SHOT" "$HS_WINDOW" \
        "$E2E_ARTIFACTS/$E2E_CASE-$1.png" 0 0 "${geometry[2]}" "${geometry[3]}" \
        C81414 28AA46 C8C8C8 2>>"$E2E_TMP/shot.err") || {
        E2E_WHY="screenshot failed: $(tail -n 2 "$E2E_TMP/shot.err")"
        return 1
    }
    red=$(HsCount "$report" C81414) green=$(HsCount "$report" 28AA46) grey=$(HsCount "$report" C8C8C8)
    redCols=$(sed -n 's/^C81414 count=[0-9]* cols=//p' <<<"$report")
    E2E_WHY="red $red px in columns $redCols, green $green px, grey $grey px"
    ((red > 24 * 40 && green > 3 * 40 && grey > 20 * 24 * 40)) || return 1
    ((${redCols#*-} - ${redCols%-*} > geometry[2] / 2))
}

# HsCloseWindow: openbox's Alt+F4 on the history window; the main window stays.
HsCloseWindow() {
    xdotool windowactivate "$HS_WINDOW" 2>/dev/null || true
    WaitFor 10 "history window active" ActiveWindowIs "$HS_WINDOW"
    xdotool key --clearmodifiers alt+F4
    WaitFor 10 "history window closed" HsWindowGone
    MainWindowViewable || Fail "the main window went with the history window"
}

# Days of log files beside the program; a double click on the day chart opens the history window
# with the heatmap drawn from them; closed, it opens again from the tray menu's "Verlauf…".
Case_history_window() {
    PrepareProgramFolder "$(IniText Server=127.0.0.1 Interval=0 PingOnStartup=0)"
    HsWriteDays
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindow
    local geometry started
    read -r -a geometry <<<"$(Geometry "$E2E_MAIN_WINDOW")"
    started=$(($(NowNs) / 1000000))
    xdotool mousemove --sync $((geometry[0] + E2E_CANVAS[0] + E2E_CANVAS[2] / 2)) \
        $((geometry[1] + E2E_CANVAS[1] + E2E_CANVAS[3] / 2)) click --repeat 2 --delay 60 1
    WaitFor 15 "a window titled \"Verlauf – 127.0.0.1\" after a double click on the chart" HsWindowShown
    WaitFor 15 "the heatmap of the log files" HsHeatmapShown chart
    Note "history window with its heatmap $(($(NowNs) / 1000000 - started)) ms after the double click"
    HsCloseWindow

    NtMenuClick 1
    WaitFor 15 "a window titled \"Verlauf – 127.0.0.1\" after \"Verlauf…\" in the tray menu" HsWindowShown
    WaitFor 15 "the heatmap of the log files" HsHeatmapShown tray
    HsCloseWindow
    NtMenuClick 6
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS"
    [ -z "$(OtherFiles | grep -v PINGPROTOKOLL)" ] || Fail "the program wrote files: $(OtherFiles)"
}
