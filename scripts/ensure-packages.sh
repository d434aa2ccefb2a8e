#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Usage: scripts/ensure-packages.sh [run|test]
set -euo pipefail

common=(cmake ninja-build g++ pkg-config qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
        libqt5network5 libqt5svg5 fonts-dejavu-core python3 socat)
test_only=(clang-14 lld-14 lld libclang-rt-14-dev libbenchmark-dev python3-intelhex
           openssl xvfb xauth x11-apps imagemagick fontconfig fonts-liberation2
           fonts-urw-base35 libx11-dev)

wanted=("${common[@]}")
if [ "${1:-test}" = "test" ]; then
  wanted+=("${test_only[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
