#!/usr/bin/env bash
# Runs a command with an X display: the user's own, or a virtual one when
# there is none (or in CI, where a fixed screen size keeps tests repeatable).
set -euo pipefail
if [[ -n "${DISPLAY:-}" && -z "${CI:-}" && -z "${CALORIX_VIRTUAL_DISPLAY:-}" ]]; then
  exec "$@"
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$@"
