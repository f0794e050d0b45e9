# What the benchmark scripts of the running program share: the checks before they start, the
# measuring and the idle copy of the program, and a desktop inside a private network namespace
# (Xvfb, a session bus, openbox and trayer, with HOME and the XDG folders under $WORK).
#   . bench/namespace_desktop.sh

# Ends the script unless it runs as root with every tool named. <script name> <tool...>
RequireRootAndTools() {
    local script=$1
    shift
    if [ "$(id -u)" != 0 ]; then
        echo "$script: needs root (a network namespace of its own)" >&2
        exit 1
    fi
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$script: $tool is missing" >&2; exit 1; }
    done
}

# <work>/measuring and <work>/idle: copies of the program with 127.0.0.1 at 1 s, measuring from
# the start and not. <work> <program>
MakeMeasuringAndIdleCopies() {
    local copy
    for copy in measuring idle; do
        mkdir -p "$1/$copy"
        cp "$2" "$1/$copy/echolotse"
    done
    printf '[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\nPingOnStartup=1\r\n' >"$1/measuring/Echolotse.ini"
    printf '[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\nPingOnStartup=0\r\n' >"$1/idle/Echolotse.ini"
}

# Run by a shell that is already in the namespace. The processes it starts, and those the caller
# adds to the array pids, are ended when that shell exits.
StartNamespaceDesktop() {
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
    ip link set lo up
    sysctl -qw net.ipv4.ping_group_range="0 2147483647"
    mkdir -p "$WORK/home/.config" "$WORK/run"
    chmod 700 "$WORK/run"
    export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_RUNTIME_DIR=$WORK/run

    Xvfb -displayfd 3 -nolisten tcp -nolisten local -screen 0 1024x768x24 -dpi 96 -noreset \
        3>"$WORK/display" >"$WORK/desktop.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    export DISPLAY=:$(cat "$WORK/display")
    dbus-daemon --session --fork --nopidfile --address="unix:path=$WORK/run/bus" --print-pid=3 \
        3>"$WORK/bus.pid"
    pids+=($(cat "$WORK/bus.pid"))
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/run/bus
    openbox --sm-disable >>"$WORK/desktop.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    trayer --edge bottom --align right --SetDockType true --widthtype request --height 32 \
        --transparent false >>"$WORK/desktop.log" 2>&1 &
    pids+=($!)
    sleep 1
}
