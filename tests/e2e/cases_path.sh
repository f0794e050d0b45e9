# shellcheck shell=bash
# Whole-program cases of the "Strecke" window, sourced by run_e2e.sh: opened by the tray menu's
# "Strecke…" and by Ctrl+T in the main window, closed by Escape while the main window stays;
# where the path's own session is built, the timeline shows the hop to 127.0.0.1 once rounds
# arrive.

# PtWindowShown: a visible window of the program titled "Strecke – 127.0.0.1"; its id in
# PT_WINDOW.
PtWindowShown() { ProgramWindowTitled "Strecke – 127.0.0.1" && PT_WINDOW=$E2E_FOUND_WINDOW; }
PtWindowGone() { ! PtWindowShown; }

# PtHopShown: the timeline's reply green (a hop that answered) in the window.
PtHopShown() {
    local geometry report green
    read -r -a geometry <<<"$(Geometry "$PT_WINDOW")"
    report=$(XDG_RUNTIME_DIR=$E2E_TMP/harness-run "$E2E_SHOT" "$PT_WINDOW" \
        "$E2E_ARTIFACTS/$E2E_CASE-path.png" 0 0 "${geometry[2]}" "${geometry[3]}" \
        28AA46 2>>"$E2E_TMP/shot.err") || {
        E2E_WHY="screenshot failed: $(tail -n 2 "$E2E_TMP/shot.err")"
        return 1
    }
    green=$(sed -n 's/^28AA46 count=\([0-9]*\).*/\1/p' <<<"$report")
    E2E_WHY="green $green px"
    ((green > 0))
}

# PtCloseByEscape: Escape in the active path window closes it; the main window stays.
PtCloseByEscape() {
    xdotool windowactivate "$PT_WINDOW" 2>/dev/null || true
    WaitFor 10 "path window active" ActiveWindowIs "$PT_WINDOW"
    xdotool key --clearmodifiers Escape
    WaitFor 10 "path window closed by Escape" PtWindowGone
    MainWindowViewable || Fail "the main window went with the path window"
}

Case_path_window() {
    StartWith "$kLoopbackSettings"
    WaitForMainWindow
    NtMenuClick 2
    WaitFor 15 "a window titled \"Strecke – 127.0.0.1\" after \"Strecke…\" in the tray menu" PtWindowShown
    WaitFor 10 "path window within the work area" ScWithinWorkArea "$PT_WINDOW"
    if [ -f "$E2E_DIR/../../src/path/PathSession.cpp" ]; then
        WaitFor 20 "the timeline with the hop to 127.0.0.1" PtHopShown
    else
        Note "the path's own session is not in this source tree: no rounds to wait for"
    fi
    ShotScreen "screen"
    PtCloseByEscape

    xdotool windowactivate "$E2E_MAIN_WINDOW" 2>/dev/null || true
    WaitFor 10 "main window active" ActiveWindowIs "$E2E_MAIN_WINDOW"
    xdotool key --clearmodifiers ctrl+t
    WaitFor 15 "a window titled \"Strecke – 127.0.0.1\" after Ctrl+T in the main window" PtWindowShown
    PtCloseByEscape
    NtMenuClick 6
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS"
}
