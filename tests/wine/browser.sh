# Headless Chromium for the tests that read a page the way a browser shows
# it; sourced. Sets $work (a folder of its own, gone at the end unless KEEP
# is set) and gives run_browser: offline and alone, no sandbox (CI runs as
# root), no profile of the user's, nothing fetched.
browser="$(command -v chromium || command -v chromium-browser || true)"
[[ -n "$browser" ]] || { echo "no chromium"; exit 1; }
work="$(mktemp -d)"
trap '[[ -n "${KEEP:-}" ]] || rm -rf "$work"' EXIT
run_browser() {
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --disable-quic --hide-scrollbars --force-device-scale-factor=1 \
    --user-data-dir="$work/profile" --window-size=800,1600 "$@" 2>>"$work/browser.log"
}
