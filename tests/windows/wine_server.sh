#!/bin/sh
# wine_server.sh start|stop, with WINEPREFIX set: creates the wine prefix on
# its first start (which takes a while) and keeps its server running until
# stopped, so that each program started under wine starts quickly.
set -eu
case "$1" in
start)
    # The server and the prefix's services (started by the first program)
    # keep running; their output must be no pipe of the caller, which would
    # wait for them.
    mkdir -p "$WINEPREFIX"
    # A server left by an earlier program of the prefix (the build lists the
    # tests by running them) lingers for a few seconds and would refuse -p:
    # it is ended first.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot --init </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k || true
    ;;
esac
