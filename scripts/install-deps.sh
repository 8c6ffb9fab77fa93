#!/usr/bin/env bash
# Installs the Debian packages the host builds and tests against; a no-op when all are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libjavascriptcoregtk-4.1-dev libwebkit2gtk-4.1-dev
  libplist-dev libsqlite3-dev libssl-dev libcurl4-openssl-dev
  nlohmann-json3-dev libcpp-httplib-dev
  libcairo2-dev libpango1.0-dev libpng-dev zlib1g-dev fonts-dejavu-core
  libvips-dev libavformat-dev libavcodec-dev libavutil-dev media-types
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth ccache mold
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_prefix=()
if [ "$(id -u)" -ne 0 ]; then sudo_prefix=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_prefix[@]}" apt-get update -qq
"${sudo_prefix[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
