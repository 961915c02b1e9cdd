#!/usr/bin/env bash
# Tests of the scripts a user runs first: what tools/setup.sh installs for building and running
# against what it installs for the tests, what tools/run.sh installs, builds and starts and on
# which folder, and that tools/check-format.sh fails where it cannot check.
#   tools_test.sh CASE SOURCE_DIR PROGRAM
# run.sh and setup.sh run in a copy of the tree whose apt-get, dpkg-query, sudo and cmake are
# stand-ins that record what they were asked, and whose build/bin/tallimo records its
# arguments; PROGRAM is the real program, asked where an installed copy keeps its tape.
set -euo pipefail
what=$1 src=$2 program=$3
work=$(mktemp -d)
# The copy of the program sits in a folder without write bits.
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail=0
bad() {
    echo "FAIL: $*" >&2
    fail=1
}

# The tools that only the tests use: none of them may be needed to build and start.
test_tool='^(clang|clang-[0-9.]+|clang-format(-[0-9]+)?|clang-tidy(-[0-9]+)?|libclang.*|llvm.*|libllvm.*|lld.*|libgtest-dev|libgmock-dev|googletest|lintian|xvfb|xdotool|poppler-utils|valgrind)$'

# A copy of the scripts in a tree of their own, with stand-ins first on PATH. dpkg-query says
# installed only for the packages named in $work/installed.
sandbox() {
    tree=$work/tree
    rm -rf "$tree" "$work/bin" "$work/log"
    mkdir -p "$tree/tools" "$tree/build/bin" "$work/bin" "$work/log" "$work/home"
    cp "$src/tools/run.sh" "$src/tools/setup.sh" "$tree/tools/"
    touch "$work/installed"
    cat >"$work/bin/dpkg-query" <<EOF
#!/bin/sh
for p; do :; done
grep -qx "\$p" "$work/installed" && printf 'install ok installed'
exit 0
EOF
    cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$work/log/apt"
EOF
    cat >"$work/bin/sudo" <<'EOF'
#!/bin/sh
exec "$@"
EOF
    cat >"$work/bin/cmake" <<EOF
#!/bin/sh
echo "\$*" >>"$work/log/cmake"
EOF
    cat >"$tree/build/bin/tallimo" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/log/args"
EOF
    chmod +x "$work/bin/"* "$tree/build/bin/tallimo"
}

# run.sh with the given arguments, HOME in the work folder and no folder of the caller's;
# its messages go to $work/log/said.
run() {
    : >"$work/log/args"
    env -u XDG_STATE_HOME -u TALLIMO_DATA_DIR PATH="$work/bin:$PATH" HOME="$work/home" \
        "${env_extra[@]}" bash "$tree/tools/run.sh" "$@" >"$work/log/out" 2>"$work/log/said" ||
        bad "run.sh $* failed: $(cat "$work/log/said")"
}
env_extra=()

# The folder a copy of the program in a folder it may not write, as an installed one, names for
# its tape, under the same environment as the last run.
installed_folder() {
    local inst=$work/installed-copy
    if [ ! -x "$inst/bin/tallimo" ]; then
        mkdir -p "$inst/bin"
        cp "$program" "$inst/bin/tallimo"
        chmod 0555 "$inst/bin"
    fi
    env -u XDG_STATE_HOME -u TALLIMO_DATA_DIR HOME="$work/home" "${env_extra[@]}" \
        "$inst/bin/tallimo" --help | sed -n 's/^Data folder in use (installed): //p'
}

args() { paste -sd ' ' "$work/log/args"; }

case "$what" in
    run-set)
        # The packages of a first start, as setup.sh lists them and as run.sh asks apt for them.
        mapfile -t listed < <(bash "$src/tools/setup.sh" --list)
        [ ${#listed[@]} -gt 0 ] || bad "setup.sh lists no packages to build and run"
        for p in "${listed[@]}"; do
            [[ "$p" =~ $test_tool ]] && bad "setup.sh installs $p to build and run"
        done
        sandbox
        run
        installs=$(grep '^install ' "$work/log/apt" || true)
        [ -n "$installs" ] || bad "run.sh installed nothing on a machine without packages"
        for p in $installs; do
            [[ "$p" =~ $test_tool ]] && bad "run.sh installs $p"
        done
        [ "$(tr ' ' '\n' <<<"${installs#*install }" | grep -v '^-' | sort)" = \
            "$(printf '%s\n' "${listed[@]}" | sort)" ] ||
            bad "run.sh installs other packages than setup.sh lists: $installs"
        grep -q -- '-DTALLIMO_BUILD_TESTS=OFF' "$work/log/cmake" ||
            bad "run.sh builds the tests: $(cat "$work/log/cmake")"
        grep -q 'installing' "$work/log/out" ||
            bad "setup.sh does not say what it installs: $(cat "$work/log/out")"
        # The tests' set brings what the suite, the format check and the sound tests need.
        tests=$(bash "$src/tools/setup.sh" --list --tests)
        for p in libgtest-dev clang clang-format-14 libclang-rt-14-dev git xvfb pulseaudio \
            pulseaudio-utils libasound2-plugins "${listed[@]}"; do
            grep -qx "$p" <<<"$tests" || bad "setup.sh --tests does not install $p"
        done
        # A build folder set up for the tests keeps them while GoogleTest is there.
        echo 'TALLIMO_BUILD_TESTS:BOOL=ON' >"$tree/build/CMakeCache.txt"
        printf '%s\n' "${listed[@]}" libgtest-dev >"$work/installed"
        : >"$work/log/cmake"
        : >"$work/log/apt"
        run
        grep -q -- '-DTALLIMO_BUILD_TESTS=ON' "$work/log/cmake" ||
            bad "run.sh turned off the tests of a folder set up for them"
        [ ! -s "$work/log/apt" ] || bad "run.sh ran apt-get with everything installed: $(cat "$work/log/apt")"
        sed -i '/^libgtest-dev$/d' "$work/installed"
        : >"$work/log/cmake"
        run
        grep -q -- '-DTALLIMO_BUILD_TESTS=OFF' "$work/log/cmake" ||
            bad "run.sh asks for the tests without GoogleTest"
        ;;
    run-folder)
        # run.sh starts the program on the folder an installed copy keeps its tape in, says so,
        # and passes the caller's own arguments on after it.
        sandbox
        cases=("" "XDG_STATE_HOME=$work/state" "XDG_STATE_HOME=relative/state" "XDG_STATE_HOME=")
        for c in "${cases[@]}"; do
            env_extra=()
            [ -z "$c" ] || env_extra=("$c")
            run --paper letter --pdf "a b.pdf"
            want=$(installed_folder)
            [ -n "$want" ] || bad "the installed program names no folder (${c:-HOME only})"
            [ "$(args)" = "--data-dir $want --paper letter --pdf a b.pdf" ] ||
                bad "${c:-HOME only}: run.sh started tallimo $(args), not on $want"
            [ "$(sed -n 3p "$work/log/args")" = "--paper" ] && [ "$(tail -n1 "$work/log/args")" = "a b.pdf" ] ||
                bad "${c:-HOME only}: the arguments were not passed on one by one"
            [ -d "$want" ] && [ "$(stat -c %a "$want")" = 700 ] ||
                bad "${c:-HOME only}: $want is not a private folder"
            grep -qF "$want/tallimo10.txt" "$work/log/said" ||
                bad "${c:-HOME only}: run.sh does not say where the tape is: $(cat "$work/log/said")"
        done
        env_extra=()
        state=$(installed_folder)
        # The caller's own folder, as an option or from the environment, is left as it is; a
        # --data-dir among the lines after --eval is a line.
        for given in "--data-dir $work/mine" "--data-dir=$work/mine" "--print --data-dir $work/mine"; do
            # shellcheck disable=SC2086
            run $given
            [ "$(args)" = "$given" ] || bad "run.sh changed the arguments $given into $(args)"
        done
        env_extra=("TALLIMO_DATA_DIR=$work/mine")
        run --print
        [ "$(args)" = "--print" ] || bad "run.sh overrode TALLIMO_DATA_DIR: $(args)"
        env_extra=()
        run --eval --data-dir 1+2
        [ "$(args)" = "--data-dir $state --eval --data-dir 1+2" ] ||
            bad "a line after --eval was taken for an option: $(args)"
        ;;
    run-old-tape)
        # A tape left in the build folder by an earlier run.sh is copied to the state folder
        # once, and never over a tape that is there; a link or a pipe is not followed.
        sandbox
        state=$(installed_folder)
        old=$tree/build/bin/tallimo10.txt
        printf '5\n1\n1+2\n3.00\n3.00\n' >"$old"
        run
        cmp -s "$old" "$state/tallimo10.txt" || bad "the build folder's tape was not copied"
        [ "$(stat -c %a "$state/tallimo10.txt")" = 600 ] || bad "the copied tape is not private"
        grep -q 'copied' "$work/log/said" || bad "run.sh does not say it copied the tape"
        [ -f "$old" ] || bad "the build folder's tape is gone"
        printf 'newer\n' >"$state/tallimo10.txt"
        run
        [ "$(cat "$state/tallimo10.txt")" = newer ] || bad "a copy replaced the state folder's tape"
        rm -f "$state/tallimo10.txt" "$old"
        printf 'secret\n' >"$work/elsewhere"
        ln -s "$work/elsewhere" "$old"
        run
        [ ! -e "$state/tallimo10.txt" ] || bad "run.sh copied the file a link leads to"
        rm -f "$old"
        mkfifo "$old"
        run
        [ ! -e "$state/tallimo10.txt" ] || bad "run.sh read a pipe as a tape"
        rm -f "$old"
        head -c 1048577 /dev/zero >"$old"
        run
        [ ! -e "$state/tallimo10.txt" ] || bad "run.sh copied a file too large to be a tape"
        ;;
    format-cannot)
        # Without git, without clang-format 14, or outside a work tree the check fails and
        # says why, instead of checking nothing.
        tree=$work/tree
        mkdir -p "$tree/tools"
        cp "$src/tools/check-format.sh" "$tree/tools/"
        bash=$(command -v bash)
        for have in "dirname grep git" "dirname grep clang-format-14 clang-format"; do
            bin=$work/bin-${have// /-}
            mkdir -p "$bin"
            for tool in $have; do
                found=$(command -v "$tool" || true)
                [ -z "$found" ] || ln -sf "$found" "$bin/$tool"
            done
            set +e
            PATH=$bin "$bash" "$tree/tools/check-format.sh" >"$work/out" 2>&1
            status=$?
            set -e
            [ "$status" -ne 0 ] || bad "with only $have the check passed: $(cat "$work/out")"
            grep -q 'cannot check' "$work/out" || bad "with only $have: $(cat "$work/out")"
        done
        if command -v git >/dev/null && command -v clang-format-14 >/dev/null; then
            set +e
            bash "$tree/tools/check-format.sh" >"$work/out" 2>&1
            status=$?
            set -e
            [ "$status" -ne 0 ] || bad "outside a git work tree the check passed"
            grep -q 'not a git work tree' "$work/out" || bad "outside a work tree: $(cat "$work/out")"
        fi
        ;;
    format-checks)
        # In a work tree the check passes a laid-out source and fails a source that is not.
        for tool in git clang-format-14; do
            command -v "$tool" >/dev/null || { echo "skipped: no $tool (bash tools/setup.sh --tests)"; exit 77; }
        done
        tree=$work/tree
        mkdir -p "$tree/tools"
        cp "$src/tools/check-format.sh" "$tree/tools/"
        cp "$src/.clang-format" "$tree/"
        git -C "$tree" init -q
        printf 'int Sum(int a, int b) { return a + b; }\n' >"$tree/sum.cpp"
        bash "$tree/tools/check-format.sh" >"$work/out" 2>&1 || bad "a laid-out source failed: $(cat "$work/out")"
        grep -q 'format: 1 files checked' "$work/out" || bad "the check names no count: $(cat "$work/out")"
        printf 'int  Sum(int a,int b){return a+b;}\n' >"$tree/sum.cpp"
        if bash "$tree/tools/check-format.sh" >"$work/out" 2>&1; then
            bad "a source off its layout passed"
        fi
        ;;
    *)
        echo "tools_test.sh: unknown case $what" >&2
        exit 2
        ;;
esac
exit "$fail"
