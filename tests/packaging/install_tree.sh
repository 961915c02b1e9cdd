#!/usr/bin/env bash
# Installs the calculator into a scratch prefix and checks what landed there.
#   install_tree.sh install|files|desktop|metainfo BUILD_DIR SOURCE_DIR PREFIX
# "desktop" and "metainfo" run the desktop's own validators and exit 77 (skipped) when they are
# not installed (bash tools/setup.sh --tests brings them).
set -euo pipefail
what=$1 build=$2 src=$3 prefix=$4
id=org.tallimo.Tallimo
fail=0
bad() {
    echo "FAIL: $*" >&2
    fail=1
}

# The first line of a gzip member carries no file name and no time stamp, so that the same
# sources always give the same bytes.
check_gzip() {
    local f=$1 header
    gzip -t "$f" || { bad "$f is not a whole gzip file"; return; }
    header=$(od -An -tx1 -N8 "$f" | tr -d ' \n')
    [ $((0x${header:6:2} & 0x08)) -eq 0 ] || bad "$f records a file name"
    [ "${header:8:8}" = 00000000 ] || bad "$f records a time stamp"
}

# Width and height of a PNG from its header.
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    echo "${w}x${h}"
}

case "$what" in
    install)
        rm -rf "$prefix"
        cmake --install "$build" --prefix "$prefix"
        ;;
    files)
        exe=$prefix/bin/tallimo
        [ -x "$exe" ] || bad "no program at bin/tallimo"
        version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --version)
        version=${version%%$'\n'*}
        version=${version#tallimo }
        [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || bad "the installed program says '$version'"

        # The window's module in the library folder, found there by the installed program: it
        # lays a tape out as a PDF without a display.
        modules=$(find "$prefix/lib" -path '*/tallimo/libtallimo-window.so' 2>/dev/null)
        [ "$(echo "$modules" | grep -c .)" -eq 1 ] || bad "no window module under lib/*/tallimo"
        scratch=$(mktemp -d)
        if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" --data-dir "$scratch" \
            --pdf "$scratch/t.pdf" 2>"$scratch/err" ||
            [ "$(head -c 5 "$scratch/t.pdf" 2>/dev/null)" != "%PDF-" ]; then
            bad "the installed program writes no PDF: $(cat "$scratch/err")"
        fi
        rm -rf "$scratch"

        # Every sample of the voice, unchanged, and nothing else in the folder.
        wav=$prefix/share/tallimo/tallimowave
        for f in "$src"/data/tallimowave/*.wav; do
            cmp -s "$f" "$wav/$(basename "$f")" || bad "voice sample $(basename "$f") missing or changed"
        done
        extra=$(comm -13 <(ls "$src/data/tallimowave" | grep '\.wav$') <(ls "$wav"))
        [ -z "$extra" ] || bad "voice folder holds more than the samples: $extra"
        [ "$(ls "$wav" | wc -l)" -eq 19 ] || bad "the voice folder does not hold nineteen samples"

        desktop=$prefix/share/applications/$id.desktop
        [ -f "$desktop" ] || bad "no desktop entry"
        grep -qx 'Exec=tallimo' "$desktop" || bad "the desktop entry does not start tallimo"
        grep -qx "Icon=$id" "$desktop" || bad "the desktop entry names another icon"

        metainfo=$prefix/share/metainfo/$id.metainfo.xml
        [ -f "$metainfo" ] || bad "no metainfo"
        grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
            bad "the metainfo's release is not the program's version $version"
        grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
            bad "the metainfo does not launch the desktop entry"

        sizes=$("$build/packaging/tallimo-icons" --sizes) || bad "tallimo-icons cannot list its sizes"
        [ -n "$sizes" ] || bad "tallimo-icons lists no sizes"
        for size in $sizes; do
            png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
            if [ -f "$png" ]; then
                [ "$(png_size "$png")" = "${size}x${size}" ] ||
                    bad "$png is $(png_size "$png"), not ${size}x${size}"
            else
                bad "no ${size}x${size} icon"
            fi
        done
        # The scalable icon is the detailed SVG source itself.
        cmp -s "$src/packaging/icons/$id.svg" "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ||
            bad "the SVG icon is not packaging/icons/$id.svg"

        man=$prefix/share/man/man1/tallimo.1.gz
        check_gzip "$man"
        zcat "$man" | grep -q "^\.TH TALLIMO 1 .*\"tallimo $version\"" ||
            bad "the manual page is not that of tallimo $version"

        doc=$prefix/share/doc/tallimo
        grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/' \
            "$doc/copyright" || bad "no machine-readable copyright"
        check_gzip "$doc/changelog.gz"
        zcat "$doc/changelog.gz" | head -1 | grep -q "^tallimo ($version) " ||
            bad "the changelog's latest entry is not $version"

        # Read for all, written by the owner only, executable only where it runs.
        while IFS= read -r line; do
            mode=${line%% *} path=${line#* }
            if [ "$path" = "$exe" ] || [ -d "$path" ]; then want=755; else want=644; fi
            [ "$mode" = "$want" ] || bad "$path has mode $mode, not $want"
        done < <(find "$prefix" -mindepth 1 -exec stat -c '%a %n' {} +)
        ;;
    desktop)
        if ! command -v desktop-file-validate >/dev/null; then
            echo "skipped: desktop-file-validate is not installed (bash tools/setup.sh --tests)"
            exit 77
        fi
        desktop-file-validate "$prefix/share/applications/$id.desktop" || bad "desktop entry"
        ;;
    metainfo)
        if ! command -v appstreamcli >/dev/null; then
            echo "skipped: appstreamcli is not installed (bash tools/setup.sh --tests)"
            exit 77
        fi
        appstreamcli validate --no-net --strict "$prefix/share/metainfo/$id.metainfo.xml" || bad "metainfo"
        ;;
    *)
        echo "install_tree.sh: unknown check $what" >&2
        exit 2
        ;;
esac
exit "$fail"
