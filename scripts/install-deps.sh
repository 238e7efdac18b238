#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, and nothing
# when all of it is there. Extra package names may be given as arguments.
set -euo pipefail

packages=(
  cmake ninja-build make g++ googletest            # native build and unit tests
  g++-mingw-w64-x86-64-posix mingw-w64-tools       # the Win32 programs
  wine wine64 fonts-wine xvfb xauth                # running them here
  imagemagick zip python3                          # screenshots, release zip, chime
  python3-jsonschema                               # the result files checked by their schema
  osslsigncode openssl                             # signed releases
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
