#!/usr/bin/env bash
# Installs every Debian package Quillory needs to build, test and run. Safe to run again: it only
# installs what is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libgif-dev
  libblkid-dev libudev-dev libcurl4-openssl-dev libewf-dev
  libgtest-dev libbenchmark-dev
  clang
  dosfstools mtools ntfs-3g exfatprogs exfat-fuse fdisk gdisk ewf-tools
  fp-utils desktop-file-utils appstream groff-base
  fonts-dejavu-core fonts-liberation2
  xvfb xdotool imagemagick
  udisks2 polkitd dbus-daemon
  python3 python3-pil libjpeg-turbo-progs
  time
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
