#!/usr/bin/env bash
# The contrast table: the real window under a private X server in the default colours, a dark
# Qt palette (qt6ct's "darker" scheme) and GTK's Adwaita-dark (Qt's gtk3 platform theme), each
# measured from a screenshot by contrast_probe, at the zooms 100 % and 200 %. A scheme whose
# packages are missing is skipped; without Xvfb the whole test is (exit 77).
# Usage: contrast_run.sh PROBE [OUTPUT_FOLDER]
set -euo pipefail
probe=$1
out=${2:-.}
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }

source "$(dirname "$0")/../../tools/private_desktop.sh"
private_desktop 800x600
mkdir -p "$XDG_CONFIG_HOME/qt6ct"
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE GTK_THEME WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
cd "$out"

plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platformthemes' -type d 2>/dev/null |
    head -n1)/x")
fail=0
# run [VARIABLE=VALUE ...] PROBE SCHEME [dark]: at each zoom.
run() {
    local zoom
    for zoom in 100 200; do
        if ! env "$@" "$zoom"; then fail=1; fi
    done
}
run "$probe" default
if [ -e "$plugins/libqt6ct.so" ] && [ -e /usr/share/qt6ct/colors/darker.conf ]; then
    printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n%s\n' \
        'custom_palette=true' >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
    run QT_QPA_PLATFORMTHEME=qt6ct "$probe" qt6ct-darker dark
else
    echo "qt6ct-darker     skipped: qt6ct is not installed"
fi
if [ -e "$plugins/libqgtk3.so" ] && [ -d /usr/share/themes/Adwaita-dark/gtk-3.0 ]; then
    run QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita-dark "$probe" gtk3-adwaita-dark dark
else
    echo "gtk3-adwaita-dark skipped: qt6-gtk-platformtheme or gnome-themes-extra is missing"
fi
exit $fail
