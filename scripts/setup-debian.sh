#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Quillon Downloader.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends \
  build-essential cmake pkg-config ca-certificates \
  tcl8.6-dev tk8.6-dev \
  libcurl4-openssl-dev libssl-dev openssl libzip-dev zlib1g-dev libutf8proc-dev \
  nlohmann-json3-dev libgtest-dev libgmock-dev libcpp-httplib-dev \
  xvfb xauth x11-utils imagemagick fonts-urw-base35 fonts-noto-mono fonts-dejavu-core fonts-anonymous-pro \
  g++-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev dpkg-dev wine wine64 \
  curl unzip zip time xdotool iproute2 procps locales
# Wine takes its code pages from the Unix locale, and only from one that exists:
# the Windows tests run under Greek (OEM 737), French (850) and English (437).
for name in el_GR.UTF-8 fr_FR.UTF-8 en_US.UTF-8; do
  $SUDO sed -i "s/^# *\(${name} UTF-8\)$/\1/" /etc/locale.gen
  grep -qx "${name} UTF-8" /etc/locale.gen || echo "${name} UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
done
if [ "$(locale -a | grep -ciE '^(el_GR|fr_FR|en_US)\.utf-?8$')" -lt 3 ]; then $SUDO locale-gen; fi
