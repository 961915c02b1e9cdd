# Sourced by the benchmarks that play through a real sound server: a private PulseAudio server
# whose socket, state and cookie live in one folder. It never looks at, or is seen by, any
# other sound server of this machine, and ALSA's default device is routed to it alone.
# private_sound_server WORK SINK_OPTIONS...: starts it with one null sink named "null" (given
# the options of module-null-sink), exports what clients need to find it and sets server_pid.
# The caller ends it (private_sound_server_end) and removes WORK.
private_sound_server() {
    local work=$1
    shift
    mkdir -p "$work/runtime" "$work/state" "$work/config"
    export HOME="$work" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
    export PULSE_RUNTIME_PATH="$work/runtime" PULSE_STATE_PATH="$work/state"
    export PULSE_CONFIG_PATH="$work/config" PULSE_COOKIE="$work/cookie"
    export PULSE_SERVER="unix:$work/runtime/native"
    unset PULSE_SINK PULSE_SOURCE
    printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$work/asound.conf"
    export ALSA_CONFIG_PATH="$work/asound.conf"
    cat >"$work/server.pa" <<EOP
load-module module-native-protocol-unix socket=$work/runtime/native auth-anonymous=1
load-module module-null-sink sink_name=null $*
set-default-sink null
EOP
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit=no \
        -F "$work/server.pa" --log-target=file:"$work/server.log" &
    server_pid=$!
    local _
    for _ in $(seq 50); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the sound server did not start ($work/server.log)" >&2
    return 1
}

# Ends the server, also one that a benchmark stopped (SIGSTOP) and left so, and waits for it;
# nothing when none was started.
private_sound_server_end() {
    [ -n "${server_pid:-}" ] || return 0
    kill -CONT "$server_pid" 2>/dev/null || true
    if kill "$server_pid" 2>/dev/null; then wait "$server_pid" 2>/dev/null || true; fi
    server_pid=""
}
