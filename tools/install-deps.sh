#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine. Quick when all is there.
set -euo pipefail
# python3 draws the theme artwork and encodes the message texts at build time.
build_pkgs=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools python3)
# wine64-preloader: without it the loader's own heap can take the address at which every Wine
# process maps its shared user data, and the process ends at start with exit code 1 and (with
# WINEDEBUG=-all) no word of why.
test_pkgs=(wine64 wine64-preloader xvfb x11-utils imagemagick iproute2 python3 python3-pytest googletest clang libclang-rt-14-dev util-linux)
# wine32:i386: the 32-bit loader (/usr/lib/wine/wine), which runs the x86 build's tests in a
# 32-bit prefix and its 32-bit programs under WoW64 in a 64-bit one.
test_pkgs+=(wine32:i386)
want=("${build_pkgs[@]}")
[ "${1:-}" = "--test" ] && want+=("${test_pkgs[@]}")
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
if [ "${1:-}" = "--test" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture (for wine32)"
  $SUDO dpkg --add-architecture i386
fi
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
