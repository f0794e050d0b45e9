# shellcheck shell=bash
# Whole-program cases of the info dialog under openbox: where it opens on a small and on a large
# screen (its frame's top left corner, read from the window system, opens after opens), and that
# a minimised dialog always comes back, also when it is the last window of the program.

kInfoButtonCentre=(403 295)        # "Info" at client 379,269, 49x53
kDialogCloseButtonCentre=(583 398) # "Fenster schliessen" at the dialog's client 546,380, 75x37
kInfoOpens=30
E2E_SCREEN_SIZE_info_placement_640x480=640x480
E2E_SCREEN_SIZE_info_placement_1280x800=1280x800
E2E_DIALOG="" # the info dialog's window (X id, decimal)
E2E_SCREEN=() # the screen's width and height

DialogShown() { ProgramWindowTitled "Info über Echolotse" && E2E_DIALOG=$E2E_FOUND_WINDOW; }

DialogGone() {
    [ -z "$(MapState "$E2E_DIALOG")" ] && return 0
    E2E_WHY="the dialog's window is $(MapState "$E2E_DIALOG")"
    return 1
}

# FrameOf <window>: "x y width height" of the window with its frame, from the client area and
# the window manager's _NET_FRAME_EXTENTS (empty while the window manager has not framed it).
FrameOf() {
    local geometry extents
    read -r -a geometry <<<"$(Geometry "$1")"
    read -r -a extents <<<"$(xprop -id "$(Hex "$1")" _NET_FRAME_EXTENTS 2>/dev/null |
        sed -n 's/.* = //p' | tr -d ',')"
    [ ${#extents[@]} -eq 4 ] || return 0
    echo $((geometry[0] - extents[0])) $((geometry[1] - extents[2])) \
        $((geometry[2] + extents[0] + extents[1])) $((geometry[3] + extents[2] + extents[3]))
}

ScreenSize() { xwininfo -root | awk -F: '/^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print w+0, h+0}'; }

# DialogAtItsPlace: the frame's top left corner is the screen's on a screen of at most 640 x 480
# pixels, otherwise the frame stands centred on the screen (halves rounded towards zero).
DialogAtItsPlace() {
    local frame wantX wantY screen=("${E2E_SCREEN[@]}")
    read -r -a frame <<<"$(FrameOf "$E2E_DIALOG")"
    [ ${#frame[@]} -eq 4 ] || {
        E2E_WHY="the dialog has no frame extents yet"
        return 1
    }
    if ((screen[0] <= 640 || screen[1] <= 480)); then
        wantX=0 wantY=0
    else
        wantX=$(((screen[0] - frame[2]) / 2)) wantY=$(((screen[1] - frame[3]) / 2))
    fi
    E2E_WHY="frame at ${frame[0]},${frame[1]} size ${frame[2]}x${frame[3]} on ${screen[0]}x${screen[1]}; its place is $wantX,$wantY"
    ((frame[0] == wantX && frame[1] == wantY))
}

# DialogStaysAtItsPlace <looks>: at its place at that many looks, a tenth of a second apart
# (each look takes a while on a busy machine too).
DialogStaysAtItsPlace() {
    local i
    for ((i = 0; i < $1; i++)); do
        sleep 0.1
        DialogAtItsPlace || return 1
    done
}

# IsMinimised <window>: iconic by the window manager (_NET_WM_STATE_HIDDEN, not mapped).
IsMinimised() {
    xprop -id "$(Hex "$1")" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN &&
        [ "$(MapState "$1")" != IsViewable ]
}

# ShownInFront <window>: viewable, not minimised, the topmost of the managed windows (the
# notification area's panel aside).
ShownInFront() {
    local top
    top=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr ',' '\n' |
        while read -r id; do [ $((id)) = "$E2E_TRAYER_WINDOW" ] || echo "$id"; done | tail -n 1)
    E2E_WHY="map state $(MapState "$1"), state $(xprop -id "$(Hex "$1")" _NET_WM_STATE 2>/dev/null), topmost $top"
    [ "$(MapState "$1")" = IsViewable ] && ! IsMinimised "$1" && [ $((top)) = "$1" ]
}

Minimise() {
    xdotool windowminimize "$1"
    WaitFor 10 "window $1 minimised" IsMinimised "$1"
}

ClickDialog() {
    local geometry
    read -r -a geometry <<<"$(Geometry "$E2E_DIALOG")"
    ClickAt $((geometry[0] + $1)) $((geometry[1] + $2))
}

# OpensLandAtTheirPlace: the dialog opens kInfoOpens times, each time exactly at its place, and
# stays there; its close button closes it.
OpensLandAtTheirPlace() {
    StartWith "$kLoopbackSettings"
    read -r -a E2E_SCREEN <<<"$(ScreenSize)"
    local open
    for ((open = 1; open <= kInfoOpens; open++)); do
        ClickClient "${kInfoButtonCentre[@]}"
        WaitFor 15 "the info dialog (open $open)" DialogShown
        WaitFor 5 "the info dialog at its place (open $open)" DialogAtItsPlace
        DialogStaysAtItsPlace 3 || Fail "the info dialog left its place after open $open: $E2E_WHY"
        ClickDialog "${kDialogCloseButtonCentre[@]}"
        WaitFor 10 "the info dialog closed (open $open)" DialogGone
    done
    Note "$kInfoOpens opens, each at its place ($E2E_WHY)"
    QuitByButton
}

Case_info_placement_640x480() { OpensLandAtTheirPlace; }
Case_info_placement_1280x800() { OpensLandAtTheirPlace; }

# A minimised dialog comes back normal and in front at the next Info click; minimised again, it
# comes back by itself when "Beenden" unloads the main window, so the program that lives on for it
# stays within the user's reach; closing it then ends the program.
Case_info_minimised_comes_back() {
    StartWith "$kLoopbackSettings"
    ClickClient "${kInfoButtonCentre[@]}"
    WaitFor 15 "the info dialog" DialogShown
    local dialog=$E2E_DIALOG
    Minimise "$dialog"
    ClickClient "${kInfoButtonCentre[@]}"
    WaitFor 10 "the minimised dialog back, normal and in front, after a second Info click" ShownInFront "$dialog"
    [ "$(VisibleProgramWindows | grep -c -x "$dialog")" = 1 ] || Fail "a second dialog appeared"

    Minimise "$dialog"
    ClickClient "${kQuitButtonCentre[@]}"
    WaitFor 10 "main window unloaded" MainWindowNotViewable
    WaitFor 10 "the minimised dialog back, normal and in front, after \"Beenden\"" ShownInFront "$dialog"
    [ -z "$(TrayIconWindows)" ] || Fail "the tray icon is still there after \"Beenden\""
    Alive "$E2E_PROGRAM_PID" || Fail "the program ended while its info dialog was open"
    ClickDialog "${kDialogCloseButtonCentre[@]}"
    WaitForProgramEnd 15
    [ "$E2E_PROGRAM_STATUS" = 0 ] || Fail "the program ended with exit status $E2E_PROGRAM_STATUS"
}

# The main window is unmapped or destroyed.
MainWindowNotViewable() {
    local state
    state=$(MapState "$E2E_MAIN_WINDOW")
    [ "$state" != IsViewable ] && return 0
    E2E_WHY="main window: $state"
    return 1
}
