#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld llvm
  g++-mingw-w64-x86-64-posix mingw-w64
  wine wine64 xvfb xauth fonts-dejavu-core fonts-liberation
  googletest libbenchmark-dev libsndfile1-dev pkg-config sox locales
  libclang-rt-14-dev
  openssl osslsigncode python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt_get=(apt-get)
  [ "$(id -u)" -eq 0 ] || apt_get=(sudo apt-get)
  "${apt_get[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq "${missing[@]}" >/dev/null
fi

# The HTTPS tests reach their servers as "localhost", the name their certificates carry; a
# minimal Debian root has no /etc/hosts, and then the name does not resolve at all.
if ! getent hosts localhost >/dev/null 2>&1; then
  echo "making localhost resolve (/etc/hosts)"
  entries=$'127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback'
  if [ "$(id -u)" -eq 0 ]; then
    printf '%s\n' "$entries" >>/etc/hosts
  else
    printf '%s\n' "$entries" | sudo tee -a /etc/hosts >/dev/null
  fi
fi
