#!/usr/bin/env bash
# Measures the calculator's first painted frame against a bare Qt window's and against plain Qt
# widgets in the calculator's places and faces, under a private X server, and prints all three
# and their ratios. A benchmark, not a test.
# Needs: bash tools/setup.sh --tests (for Xvfb)
# Usage: [DBUS_SESSION_BUS_ADDRESS=...] tools/bench-first-frame.sh [BUILD_DIR [RUNS [DISPLAY]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-21}
display=${3:-:154}
bench="$build/bin/bench_first_frame"
[ -x "$bench" ] || { echo "no $bench: build the project first" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing: bash tools/setup.sh --tests" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    # Waited for, so that a run straight after this one finds the display free again.
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb could not open $display (in use?)" >&2; exit 2; }
sleep 0.3
# The session bus is the caller's: a desktop has one, which both windows' accessibility
# bridges ask at their start (DBUS_SESSION_BUS_ADDRESS, e.g. that of a private
# `dbus-daemon --session --fork --print-address`). Without it both run without a bus, and
# libdbus forks each process to look for dbus-launch on the PATH: some milliseconds in both
# windows that no desktop pays.
bus=${DBUS_SESSION_BUS_ADDRESS:-}
export DISPLAY=$display HOME=$work XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
if [ -n "$bus" ]; then
    echo "(on the session bus $bus)"
    DBUS_SESSION_BUS_ADDRESS=$bus "$bench" "$runs"
else
    echo "(without a session bus)"
    "$bench" "$runs"
fi
