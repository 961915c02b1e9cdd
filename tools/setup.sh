#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the calculator need.
# Installs nothing when they are all present. Pass --voice to add the tools that
# regenerate the voice samples and the speech recogniser that tools/check-voice.sh measures
# them with, --desktop for the Xvfb screenshot tools, --tests for what the
# test suite runs besides the build (validators of the desktop files, a private X server to
# drive the real program, a PDF text reader, the FAT driver and its formatter for the save test
# on a FAT stick, a dark Qt palette and GTK's dark theme for the contrast table), --package for
# what tools/package.sh uses, --bench for the sound server, its recorder and ALSA's route to it
# that tools/bench-readback.sh uses, --a11y for the screen reader, its bus and a window manager
# that tools/check-screen-reader.sh runs.
set -euo pipefail

# fonts-liberation2 brings Liberation Mono, the face the window and the PDF listing ask for by
# name (it has Courier New's metrics); libfontconfig-dev lets the window start fontconfig early.
pkgs=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
      clang-format-14 qt6-base-dev qt6-qpa-plugins libgl-dev libsndfile1-dev libasound2-dev
      libgtest-dev fonts-liberation2 fontconfig libfontconfig-dev)
for arg in "$@"; do
    case "$arg" in
        --voice) pkgs+=(espeak-ng sox pocketsphinx pocketsphinx-en-us python3-pocketsphinx) ;;
        --desktop) pkgs+=(xvfb xdotool imagemagick x11-utils) ;;
        --tests) pkgs+=(desktop-file-utils appstream xvfb xdotool poppler-utils fusefat dosfstools
                        qt6ct qt6-gtk-platformtheme gnome-themes-extra dbus-daemon) ;;
        --package) pkgs+=(dpkg-dev lintian debootstrap) ;;
        --bench) pkgs+=(pulseaudio pulseaudio-utils libasound2-plugins bc) ;;
        --a11y) pkgs+=(orca at-spi2-core openbox dbus xvfb xdotool) ;;
    esac
done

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
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
