# Sourced by the scripts that run the real window: a private X server on a display it picks
# itself (no two runs ever race for one), and a work folder that holds everything the desktop
# would write to the user's home. Both go when the script exits.
# After `private_desktop SIZE`: DISPLAY is set, $work is the folder, HOME and the XDG folders
# point into it. A script with more to end at exit appends it to on_exit.

on_exit=()
private_desktop_end() {
    local action
    for action in "${on_exit[@]}"; do eval "$action" || true; done
}
trap private_desktop_end EXIT

# private_desktop SIZE (e.g. 800x600): starts Xvfb and waits until it takes connections.
private_desktop() {
    work=$(mktemp -d)
    on_exit+=("chmod -R u+w '$work' 2>/dev/null; rm -rf '$work'")
    local fifo=$work/display
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    on_exit=("kill $! 2>/dev/null" "${on_exit[@]}")
    local number
    read -r -t 10 number <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$number
    export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
    export XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 0700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY
}

# desktop_window PID TITLE [OTHER_THAN]: waits up to ten seconds for a shown window of process
# PID whose title matches TITLE (a regular expression), other than window OTHER_THAN when one
# is given, and prints its id; fails when none came.
desktop_window() {
    local win="" give_up=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$give_up" ]; do
        win=$(xdotool search --onlyvisible --pid "$1" --name "$2" 2>/dev/null |
            grep -vxF -e "${3:-}" | head -n1) || true
        [ -n "$win" ] && break
        sleep 0.02
    done
    [ -n "$win" ] && echo "$win"
}
