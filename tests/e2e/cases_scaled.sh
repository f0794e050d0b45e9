# shellcheck shell=bash
# Whole-program cases: the windows on a scaled screen (QT_SCALE_FACTOR 1.5 and 2 on 1280x800).
# Sourced by run_e2e.sh with lib.sh and cases.sh (and cases_history.sh for its log days).

E2E_SCREEN_SIZE_history_window_scaled_15=1280x800
E2E_SCREEN_SIZE_history_window_scaled_2=1280x800

# ScWithinWorkArea <window>: the window with its frame lies within the work area (the screen
# less the notification area's strip).
ScWithinWorkArea() {
    local geometry extents area left top right bottom
    read -r -a geometry <<<"$(Geometry "$1")"
    read -r -a extents <<<"$(xprop -id "$(Hex "$1")" _NET_FRAME_EXTENTS 2>/dev/null |
        sed -n 's/.* = //p' | tr -d ',')"
    read -r -a area <<<"$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')"
    [ ${#extents[@]} -eq 4 ] && [ ${#area[@]} -ge 4 ] || {
        E2E_WHY="no frame extents or work area yet"
        return 1
    }
    left=$((geometry[0] - extents[0])) top=$((geometry[1] - extents[2]))
    right=$((geometry[0] + geometry[2] + extents[1])) bottom=$((geometry[1] + geometry[3] + extents[3]))
    E2E_WHY="frame from $left,$top to $right,$bottom; work area ${area[*]:0:4}"
    ((left >= area[0] && top >= area[1] && right <= area[0] + area[2] && bottom <= area[1] + area[3]))
}

# The history window, opened by a double click on the day chart of the scaled main window,
# opens with its frame within the work area, and shows its heatmap.
ScHistoryScaled() {
    export E2E_SCALE_FACTOR=$1
    PrepareProgramFolder "$(IniText Server=127.0.0.1 Interval=0 PingOnStartup=0)"
    HsWriteDays
    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindow
    WaitFor 10 "main window within the work area" ScWithinWorkArea "$E2E_MAIN_WINDOW"
    local geometry
    read -r -a geometry <<<"$(Geometry "$E2E_MAIN_WINDOW")"
    # The chart's canvas covers the middle of the window's upper third at any scale.
    xdotool mousemove --sync $((geometry[0] + geometry[2] / 2)) $((geometry[1] + geometry[3] * 3 / 10)) \
        click --repeat 2 --delay 60 1
    WaitFor 15 "a window titled \"Verlauf – 127.0.0.1\" after a double click on the chart" HsWindowShown
    WaitFor 10 "history window within the work area" ScWithinWorkArea "$HS_WINDOW"
    ShotScreen "screen"
    Note "history window: $(Geometry "$HS_WINDOW") at scale $1"
    HsCloseWindow
    Stop "$E2E_PROGRAM_PID" # SIGTERM ends it as "Beenden" does
}

Case_history_window_scaled_15() { ScHistoryScaled 1.5; }
Case_history_window_scaled_2() { ScHistoryScaled 2; }
