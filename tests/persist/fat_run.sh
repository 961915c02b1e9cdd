#!/usr/bin/env bash
# Runs fat_stick_test on a FAT32 image mounted through fusefat, the FUSE driver that a portable
# copy on a USB stick meets when no kernel driver is used. Usage: fat_run.sh TEST_PROGRAM.
# Exits 77 (skipped) without fusefat, mkfs.vfat or /dev/fuse (tools/setup.sh --tests installs
# them).
set -euo pipefail
test_program=$1
for tool in fusefat mkfs.vfat fusermount; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -c /dev/fuse ] || { echo "skipped: no /dev/fuse"; exit 77; }

work=$(mktemp -d)
mounted=""
cleanup() {
    [ -n "$mounted" ] && fusermount -u "$work/mnt" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

truncate -s 40M "$work/stick.img"
mkfs.vfat -F 32 "$work/stick.img" >/dev/null
mkdir "$work/mnt"
if ! fusefat -o rw+ "$work/stick.img" "$work/mnt" >/dev/null 2>&1; then
    echo "skipped: the FAT image cannot be mounted here (no FUSE permission)"
    exit 77
fi
mounted=yes
TALLIMO_FAT_DIR="$work/mnt" "$test_program"
