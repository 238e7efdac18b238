# Sourced: virtual X displays (Xvfb) of the size the tests expect, reached
# only through a Unix socket and with a cookie of their own.
#   start_virtual_display VAR [NICENESS]
#                               starts one, at a lower priority where
#                               NICENESS is given, and puts its name (":3")
#                               in VAR; its cookie is in $virtual_display_auth
#   stop_virtual_displays       ends every display started so

virtual_display_auth=""
virtual_display_pids=()

start_virtual_display() {
  local -n name="$1"
  if [[ -z "$virtual_display_auth" ]]; then
    virtual_display_auth="$(mktemp)"
    # One cookie for all: the server takes every cookie of its file, and a
    # program looks for the one filed under its display's number.
    virtual_display_cookie="$(mcookie)"
    xauth -f "$virtual_display_auth" -q add ":0" . "$virtual_display_cookie"
  fi
  local ready number
  ready="$(mktemp)"
  # Xvfb picks a free number and writes it to the descriptor it is given.
  nice -n "${2:-0}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    -auth "$virtual_display_auth" 3>"$ready" </dev/null >/dev/null 2>&1 &
  virtual_display_pids+=($!)
  for _ in $(seq 200); do
    [[ -s "$ready" ]] && break
    sleep 0.05
  done
  number="$(tr -dc 0-9 <"$ready")"
  rm -f "$ready"
  [[ -n "$number" ]] || { echo "virtual-display: Xvfb did not start" >&2; return 1; }
  xauth -f "$virtual_display_auth" -q add ":$number" . "$virtual_display_cookie"
  name=":$number"
}

stop_virtual_displays() {
  [[ ${#virtual_display_pids[@]} -gt 0 ]] && kill "${virtual_display_pids[@]}" 2>/dev/null
  [[ -n "$virtual_display_auth" ]] && rm -f "$virtual_display_auth"
  return 0
}
