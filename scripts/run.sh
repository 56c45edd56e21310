#!/usr/bin/env bash
# Sets up, builds and launches Kadrel. Without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
app="${KADREL_BUILD_DIR:-$root/build}/src/kadrel"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found; starting Kadrel under Xvfb"
  exec xvfb-run -a "$app" "$@"
fi
exec "$app" "$@"
