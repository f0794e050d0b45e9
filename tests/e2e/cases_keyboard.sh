# shellcheck shell=bash
# Whole-program cases: the keyboard alone. Sourced by run_e2e.sh with lib.sh and cases.sh.

# KbFocusShot <n>: the main window's controls above the status bar (where no clock ticks) after
# the n-th key, as a digest of their pixels.
KbFocusShot() {
    Shot "tab-$1" >/dev/null || Fail "no screenshot after Tab $1: $(tail -n 2 "$E2E_TMP/shot.err")"
    python3 "$E2E_DIR/png_region_digest.py" "$E2E_ARTIFACTS/$E2E_CASE-tab-$1.png" 0 0 595 330
}

# Tab walks round the main window: every stop shows itself (the picture of the window changes
# with each Tab, as the focus frame moves to a visible control), and the walk comes back to
# where it began after exactly the seven visible controls: a stop out of sight would make the
# round eight. Alt+A, the hidden autostart box's access key, does nothing.
Case_tab_walk_visible_stops() {
    StartWith "$(IniText Server=127.0.0.1 Interval=0 PingOnStartup=0)"
    xdotool windowactivate "$E2E_MAIN_WINDOW" 2>/dev/null || true
    WaitFor 10 "main window active" ActiveWindowIs "$E2E_MAIN_WINDOW"
    local stops=7 shots=() i j
    shots[0]=$(KbFocusShot 0)
    for ((i = 1; i <= stops; i++)); do
        xdotool key --clearmodifiers Tab
        # The focus frame is drawn when the window's thread comes back to its loop.
        local tries=0
        while shots[i]=$(KbFocusShot "$i") && [ "${shots[i]}" = "${shots[i - 1]}" ] && ((tries < 20)); do
            tries=$((tries + 1))
            sleep 0.1
        done
        [ "${shots[i]}" != "${shots[i - 1]}" ] ||
            Fail "Tab $i moved the focus to nothing visible (the window's picture stayed the same)"
        for ((j = 1; j < i; j++)); do
            [ "${shots[i]}" != "${shots[j]}" ] || Fail "Tab $i came back to stop $j before all $stops stops were visited"
        done
    done
    # The focus frame shows only after a key moved the focus, so the round is checked from the
    # first stop: one more Tab after the seventh must land on it again.
    KbTabTo() {
        local expected=$1 name=$2 shot tries=0
        xdotool key --clearmodifiers Tab
        while shot=$(KbFocusShot "$name") && [ "$shot" != "$expected" ] && ((tries < 20)); do
            tries=$((tries + 1))
            sleep 0.1
        done
        [ "$shot" = "$expected" ]
    }
    KbTabTo "${shots[1]}" round ||
        Fail "after $stops stops Tab does not come back to the first one (a stop out of sight?)"
    # Alt+A, then one Tab whose picture proves both keys were handled in order.
    xdotool key --clearmodifiers alt+a
    KbTabTo "${shots[2]}" after-alt-a || Fail "the Tab after Alt+A did not land on the second stop"
    [ ! -e "$XDG_CONFIG_HOME/autostart/Echolotse.desktop" ] || Fail "Alt+A switched start at login on"
    QuitByButton
}
