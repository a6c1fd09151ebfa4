#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
#   tools/setup.sh          what `make run`, `make test` and `make bench` need
#   tools/setup.sh fuzz     that and the clang fuzzer tool chain of `make fuzz`
set -eu
pkgs=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 zlib1g-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libenet-dev
)
if [ "${1:-}" = "fuzz" ]; then
  pkgs+=(clang libclang-rt-14-dev xxd)
fi
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
