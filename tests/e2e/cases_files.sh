# shellcheck shell=bash
# Whole-program cases of the files beside the program: what a crash or another user left there
# (a copy of an interrupted settings save, a link at the day's log name) and the process's
# file-size limit. Measuring goes on through all of them and nothing is written elsewhere.

# FileSize <file>
FileSize() { stat -c %s "$1"; }
IsLink() { [ -L "$1" ]; }
Gone() { [ ! -e "$1" ] && [ ! -L "$1" ]; }

# A copy "Echolotse.ini.XXXXXX" of an interrupted save is removed at start. Another user's link
# at today's log name (to a file outside, in a folder everybody may write to) is not written
# through, the program says nothing and keeps measuring; once the link is gone the day's file
# starts with its header. Under a file-size limit the row that does not fit is lost whole, the
# program lives on, and rows come again when the limit is lifted.
Case_files_links_leftovers_size_limit() {
    PrepareProgramFolder "$kLoopbackIni"
    local leftover=$E2E_APP/Echolotse.ini.XyzqAb log outside=$E2E_TMP/outside.csv
    cp "$E2E_APP/Echolotse.ini" "$leftover"
    log=$(LogPath 127.0.0.1)
    printf 'outside\r\n' >"$outside"
    chmod 0777 "$E2E_APP"
    chmod 0755 "$E2E_TMP"
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- ln -s "$outside" "$log" ||
        Fail "could not plant the link as nobody"
    touch -d '1 minute ago' "$outside"
    MarkFiles

    StartProgram "${kReplySysctls[@]}"
    WaitForMainWindow
    WaitFor 10 "the leftover copy removed at start" Gone "$leftover"
    sleep 3 # three measurements at 1 s
    Alive "$E2E_PROGRAM_PID" || Fail "the program ended at the planted link"
    IsLink "$log" || Fail "the link at the log's name was replaced"
    [ "$(cat "$outside")" = $'outside\r' ] || Fail "the link was written through: $(od -c "$outside" | head -n 3)"
    [ -z "$(find "$outside" -newer "$E2E_TMP/start.mark")" ] || Fail "the file outside was touched"

    rm -f "$log"
    WaitFor 15 "rows once the link is gone" LogHasRows "$log" 2
    CheckLog "$log" '^[0-9]{1,3}$'

    # Room for a few bytes more than the log holds: the next row does not fit whole.
    local size
    size=$(FileSize "$log")
    prlimit --pid "$E2E_PROGRAM_PID" --fsize=$((size + 8)): || Fail "prlimit failed"
    sleep 3
    Alive "$E2E_PROGRAM_PID" || Fail "the program ended at the file-size limit (SIGXFSZ)"
    [ "$(FileSize "$log")" = "$size" ] || Fail "the log grew past the limit or kept part of a row: $(FileSize "$log") bytes, was $size"
    prlimit --pid "$E2E_PROGRAM_PID" --fsize=unlimited: || Fail "prlimit failed"
    local rows
    rows=$(RowCount "$log")
    WaitFor 15 "rows again once the limit is lifted" LogHasRows "$log" $((rows + 2))
    CheckLog "$log" '^[0-9]{1,3}$'
    local stray
    stray=$(find "$E2E_TMP" -path "$E2E_APP" -prune -o -newer "$E2E_TMP/start.mark" -type f \
        -iname '*PINGPROTOKOLL*' -print)
    [ -z "$stray" ] || Fail "log files outside the program's folder: $stray"
    QuitByButton
}
