#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and .ci/run need, when
# missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libyaml-dev libxxhash-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # The fuzzers: clang and its libFuzzer and sanitizer runtimes.
  clang libclang-rt-dev
  # The tests once more with clang's own C++ library (the libcxx preset).
  libc++-dev libc++abi-dev
  # The benchmarks close the window through X11; Xvfb gives them a display.
  libx11-dev xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # sudo resets the environment: the frontend goes through env.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
