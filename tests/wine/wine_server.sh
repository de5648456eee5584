#!/bin/sh
# wine_server.sh start|stop, with WINEPREFIX and TMPDIR set: the one wine
# server of a test run. start creates the wine prefix on its first start
# (which takes a while), ends a server left by an earlier run, starts the
# run's own persistent server and awaits it and the prefix's start-up, so
# that no program of the run ever starts a server of its own; stop ends the
# server, waits for it and checks that the run's programs all found it.
#
# The server keeps its socket in a folder of TMPDIR (the fixture's, in the
# build tree), which it names in the prefix (the file "wineserver"). Each run
# begins with an empty TMPDIR and a new name: nothing of another run, another
# prefix or a cleaned /tmp is found there. Programs started together while no
# server runs each make a folder of their own and fail with
# "chdir to ...: No such file or directory".
set -eu
fail() {
    echo "wine_server.sh: $1" >&2
    [ ! -f "${log:-}" ] || cat "$log" >&2
    exit 1
}
end_server() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}
# The folder is emptied at each start and stop: only the fixture's own.
[ "$TMPDIR" = "$WINEPREFIX-server" ] || fail "TMPDIR must be $WINEPREFIX-server"
log="$TMPDIR.log"
case "$1" in
start)
    mkdir -p "$WINEPREFIX"
    end_server
    rm -rf "$TMPDIR" "$log"
    mkdir -p "$TMPDIR"
    rm -f "$WINEPREFIX/wineserver"
    # The server and the prefix's services (started by wineboot) keep
    # running; their output must be no pipe of the caller, which would wait
    # for them.
    wineserver -p </dev/null >>"$log" 2>&1 || fail "the wine server did not start"
    # It listens before any program of the prefix starts.
    name=$(cat "$WINEPREFIX/wineserver") || fail "the prefix names no server folder"
    for socket in "$TMPDIR/$name"/server-*/socket; do
        [ -S "$socket" ] || fail "no server socket in $TMPDIR/$name"
    done
    wineboot --init </dev/null >>"$log" 2>&1 || fail "the wine prefix did not start"
    ;;
stop)
    end_server
    name=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || name=""
    case "$name" in
    wine-??????) ;;
    *) name="" ;;
    esac
    rm -rf "$TMPDIR"
    # A program run without the run's TMPDIR looks for the server in /tmp
    # and starts one of its own there.
    if [ -n "$name" ] && [ -e "/tmp/$name" ]; then
        TMPDIR=/tmp end_server
        rm -rf "/tmp/$name"
        fail "a program of the run started a wine server of its own in /tmp/$name"
    fi
    ;;
esac
