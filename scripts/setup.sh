#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12. Safe to run again.
set -euo pipefail
PKGS=(g++ clang libclang-rt-14-dev lld cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev
      zlib1g-dev libicu-dev libssl-dev libpugixml-dev libexpat1-dev libzip-dev libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev
      qt6-base-dev qt6-image-formats-plugins fonts-dejavu-core fonts-dejavu-extra fonts-droid-fallback openssl tzdata
      libfreetype-dev libfontconfig-dev fonts-liberation2 libjpeg-turbo-progs
      libxml2-utils xsltproc netpbm python3 qpdf poppler-utils mupdf-tools
      python3-xlrd python3-olefile gnumeric bison re2c unrtf libwmf-bin)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
