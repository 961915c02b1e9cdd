#!/usr/bin/env bash
# Builds the calculator's Debian package in its own Release build folder and checks it with
# lintian. With --chroot it also tries the package in a fresh Debian 12 root: installs it there
# with apt (so the dependencies come in), runs the program, then purges it and checks that
# nothing of it is left.
#
#   bash tools/package.sh            build-package/tallimo_<version>_<arch>.deb and lintian
#   bash tools/package.sh --chroot   the same, then the trial in a clean root (needs root)
#
# Building needs no root: CPack writes every file of the package as root's, whoever builds it.
# Run as root, it checks the package with lintian as the user nobody, since lintian unpacks
# what it checks and is not meant to run with root's rights. The trial needs root to make the
# root with debootstrap, mount /proc and /dev/pts in it and chroot into it; the clean root is
# made once under build-package/ and copied for each trial, so every trial starts from the same
# untouched system.
set -euo pipefail
cd "$(dirname "$0")/.."

chroot_trial=0
for arg in "$@"; do
    case "$arg" in
        --chroot) chroot_trial=1 ;;
        -h | --help)
            sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *)
            echo "package.sh: unknown option $arg" >&2
            exit 2
            ;;
    esac
done

if [ "$chroot_trial" -eq 1 ] && [ "$(id -u)" -ne 0 ]; then
    echo "package.sh: --chroot needs root, to make a Debian root with debootstrap, mount /proc" \
        "and /dev/pts in it and chroot into it" >&2
    exit 1
fi

bash tools/setup.sh --package

# Files and folders of the package get 0644 and 0755 whatever the caller's umask.
umask 022
out=build-package

# Debian's hardening flags, as a package built by Debian's own tools would get them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTALLIMO_BUILD_TESTS=OFF
cmake --build "$out" -j"$(nproc)"
rm -f "$out"/*.deb
(cd "$out" && cpack -G DEB)
debs=("$out"/*.deb)
deb=${debs[0]}
echo "package: $deb"

# lintian unpacks what it checks and is not meant to run with root's rights: as root it reads a
# copy of the package in a scratch folder of its own, as the user nobody.
lint=(lintian)
lint_deb=$deb
lint_dir=""
if [ "$(id -u)" -eq 0 ]; then
    lint_dir=$(mktemp -d)
    trap 'rm -rf "$lint_dir"' EXIT
    cp "$deb" "$lint_dir/"
    chown -R nobody "$lint_dir"
    lint=(runuser -u nobody -- env HOME="$lint_dir" TMPDIR="$lint_dir" lintian)
    lint_deb=$lint_dir/${deb##*/}
fi
if "${lint[@]}" --fail-on error,warning --info "$lint_deb"; then
    echo "lintian: no errors or warnings"
else
    echo "lintian: the package has errors or warnings" >&2
    exit 1
fi
if [ -n "$lint_dir" ]; then
    rm -rf "$lint_dir"
    trap - EXIT
fi

[ "$chroot_trial" -eq 1 ] || exit 0

base="$out/bookworm-base"
root="$out/bookworm-trial"
if [ ! -f "$base/.complete" ]; then
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" http://deb.debian.org/debian
    touch "$base/.complete"
fi

unmount() {
    for m in "$root/dev/pts" "$root/proc"; do
        if mountpoint -q "$m"; then umount "$m"; fi
    done
}
trap unmount EXIT
# A trial root left mounted by an interrupted run is unmounted before it is removed.
unmount
rm -rf "$root"
cp -a "$base" "$root"
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/pts"
mount -t devpts devpts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service of a dependency starts inside the trial root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 0755 "$root/usr/sbin/policy-rc.d"
cp "$deb" "$root/tmp/tallimo.deb"

in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }
installed() { in_root dpkg-query -W -f='${Package} ${Status}\n' | awk '$4 == "installed" {print $1}'; }

installed >"$out/packages-before.txt"
in_root apt-get update -qq
# Without recommended packages, so that the package's own dependencies must be enough.
in_root apt-get install -y -qq --no-install-recommends /tmp/tallimo.deb >/dev/null
installed >"$out/packages-with.txt"
echo "installed in the clean root: $(in_root dpkg-query -W -f='${Package} ${Version}' tallimo)," \
    "with $(comm -13 "$out/packages-before.txt" "$out/packages-with.txt" | grep -cvx tallimo)" \
    "dependencies"

echo "\$ tallimo --version"
in_root tallimo --version
echo "\$ tallimo --help"
help=$(in_root tallimo --help)
echo "$help"
if grep -q -- '--print' <<<"$help"; then
    echo "\$ tallimo --print"
    in_root tallimo --print
fi
# The window itself, on Qt's offscreen platform: it must come up and keep running until stopped.
set +e
mkdir -p -m 0700 "$root/tmp/runtime"
in_root QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime timeout 3 tallimo
status=$?
set -e
if [ "$status" -ne 124 ]; then
    echo "package.sh: the window ended by itself with status $status" >&2
    exit 1
fi
echo "window: ran on the offscreen platform until stopped"

mapfile -t files < <(in_root dpkg-query -L tallimo)
in_root apt-get remove --purge -y -qq tallimo >/dev/null
in_root apt-get autoremove --purge -y -qq >/dev/null
left=0
for f in "${files[@]}"; do
    # Shared folders such as /usr/share/man stay; everything the package brought must go.
    if [ -e "$root$f" ] && [ ! -d "$root$f" ]; then
        echo "left after purge: $f" >&2
        left=1
    fi
done
[ ! -e "$root/usr/share/tallimo" ] || { echo "left after purge: /usr/share/tallimo" >&2; left=1; }
status=$(in_root dpkg-query -W -f='${Status}' tallimo 2>/dev/null || true)
case "$status" in
    "" | *not-installed) ;;
    *)
        echo "package.sh: dpkg still holds tallimo after the purge ($status)" >&2
        left=1
        ;;
esac
installed >"$out/packages-after.txt"
if ! diff -u "$out/packages-before.txt" "$out/packages-after.txt"; then
    echo "package.sh: the purge left other packages behind" >&2
    left=1
fi
[ "$left" -eq 0 ] || exit 1
echo "removed: no file of the package and none of its dependencies left in the clean root"
