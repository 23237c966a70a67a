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
  curl unzip zip time xdotool iproute2 procps
