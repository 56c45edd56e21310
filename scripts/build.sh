#!/usr/bin/env bash
# Configures (once) and builds everything into ./build.
# KADREL_SANITIZE=1 builds with the address and undefined-behaviour sanitizers
# into ./build-asan instead (tests only; the benchmarks would measure the checks).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
# A compiler cache, where one is installed, makes rebuilds in a fresh clone cheap.
if command -v ccache >/dev/null 2>&1; then
  cmake_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
default_build="$root/build"
if [[ "${KADREL_SANITIZE:-0}" == 1 ]]; then
  default_build="$root/build-asan"
  cmake_args+=(-DKADREL_SANITIZE=ON -DKADREL_BUILD_BENCH=OFF)
fi
build="${KADREL_BUILD_DIR:-$default_build}"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" "${cmake_args[@]}"
fi
cmake --build "$build" --parallel "$(nproc)"
