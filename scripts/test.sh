#!/usr/bin/env bash
# Sets up, builds and runs every test.
# KADREL_SANITIZE=1 runs the suite built with -fsanitize=address,undefined (in ./build-asan);
# it takes several times as long and is not part of the default run. Leak reports are off
# unless ASAN_OPTIONS asks for them: Qt, fontconfig and libmpv keep process-lifetime
# allocations that would drown the findings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="$root/build"
if [[ "${KADREL_SANITIZE:-0}" == 1 ]]; then
  build="$root/build-asan"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:detect_stack_use_after_return=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp}"
fi
cd "${KADREL_BUILD_DIR:-$build}"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)" "$@"
