#!/usr/bin/env bash
# Installs the Debian packages that building and running the calculator need, and with the
# options below what its other tools need; installs nothing when they are all present.
#
#   bash tools/setup.sh            the compiler, CMake, Qt, the sound and font libraries, fonts
#   bash tools/setup.sh --tests    also what tools/test.sh runs: GoogleTest, clang 14 and its
#                                  sanitizer runtime, clang-format 14 and git for the format
#                                  check, the desktop files' validators, a private X server to
#                                  drive the real program, a PDF text reader, the FAT driver and
#                                  its formatter, a dark Qt palette and GTK's dark theme, a
#                                  session bus, and a sound server with ALSA's route to it
#   --package  what tools/package.sh uses (dpkg's tools, lintian, debootstrap)
#   --bench    the sound server, its recorder and bc for the benchmarks
#   --voice    espeak-ng, sox and the speech recogniser of tools/make-voice.sh, check-voice.sh
#   --desktop  the Xvfb screenshot tools
#   --a11y     the screen reader, its bus, a window manager, its speech server with the
#              espeak-ng voice and a sound server for tools/check-screen-reader.sh
#   --list     print the packages of the sets given, one a line, and install nothing
set -euo pipefail

# Building and running: the first start of the calculator waits for these and nothing more.
# fonts-liberation2 brings Liberation Mono, the face the window and the PDF listing ask for by
# name (it has Courier New's metrics); fonts-dejavu-core is the desktop's sans-serif face of
# the dialogs, which would otherwise fall back to the fixed-pitch one; libfontconfig-dev lets
# the window start fontconfig early; qt6-svg-dev draws the icon from its SVG source.
run=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev qt6-qpa-plugins
     libgl-dev libsndfile1-dev libasound2-dev fonts-liberation2 fonts-dejavu-core fontconfig
     libfontconfig-dev)

pkgs=("${run[@]}")
sets=("build and run")
list=0
for arg in "$@"; do
    case "$arg" in
        --tests)
            pkgs+=(libgtest-dev clang libclang-rt-14-dev clang-format-14 git
                   desktop-file-utils appstream xvfb xdotool poppler-utils fusefat dosfstools
                   qt6ct qt6-gtk-platformtheme gnome-themes-extra dbus-daemon
                   pulseaudio pulseaudio-utils libasound2-plugins)
            sets+=(tests) ;;
        --package) pkgs+=(dpkg-dev lintian debootstrap); sets+=(package) ;;
        --bench) pkgs+=(pulseaudio pulseaudio-utils libasound2-plugins bc); sets+=(benchmarks) ;;
        --voice) pkgs+=(espeak-ng sox pocketsphinx pocketsphinx-en-us python3-pocketsphinx)
                 sets+=(voice) ;;
        --desktop) pkgs+=(xvfb xdotool imagemagick x11-utils); sets+=(screenshots) ;;
        --a11y) pkgs+=(orca at-spi2-core openbox dbus xvfb xdotool speech-dispatcher
                       speech-dispatcher-espeak-ng espeak-ng python3-speechd pulseaudio
                       pulseaudio-utils)
                sets+=("screen reader") ;;
        --list) list=1 ;;
        *) echo "setup.sh: unknown option $arg (see the head of tools/setup.sh)" >&2; exit 2 ;;
    esac
done
mapfile -t pkgs < <(printf '%s\n' "${pkgs[@]}" | awk '!seen[$0]++')

if [ "$list" -eq 1 ]; then
    printf '%s\n' "${pkgs[@]}"
    exit 0
fi

missing=()
for p in "${pkgs[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
what=$(printf '%s, ' "${sets[@]}")
echo "setup.sh: installing ${#missing[@]} Debian packages (for: ${what%, }): ${missing[*]}"
echo "setup.sh: reading the package lists (apt-get update)"
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup.sh: installed ${missing[*]}"
