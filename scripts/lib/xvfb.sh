# Private Xvfb displays for the scripts; sourced, not run.
#
#   trap stop_xvfb EXIT   (or a cleanup that calls it), then
#   start_xvfb WxHxD NAME
# starts Xvfb on a display number it picks itself (-displayfd), so two servers
# never race for one number, and exports DISPLAY. stop_xvfb first waits (at
# most 20 s) until no client is connected any more: Wine's desktop process
# outlives the program that started it by a moment, and a server killed under
# it prints "X connection to :N broken" on the terminal.

xvfb_pid=""
xvfb_display=""

start_xvfb() {
  local dir n=""
  dir=$(mktemp -d)
  mkfifo "$dir/displayfd"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$dir/displayfd" >/dev/null 2>&1 &
  xvfb_pid=$!
  # EOF when Xvfb dies before it is ready.
  read -r -t 30 n <"$dir/displayfd" || true
  rm -rf "$dir"
  if [ -z "$n" ]; then
    echo "$2: Xvfb did not report a display within 30 s" >&2
    return 1
  fi
  xvfb_display=$n
  export DISPLAY=":$n"
}

# Connections accepted by the display's socket (the listening one is state 01).
xvfb_clients() {
  awk -v p="/tmp/.X11-unix/X$xvfb_display" '$6 == "03" && ($8 == p || $8 == "@" p) { n++ } END { print n + 0 }' /proc/net/unix
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  if [ -n "$xvfb_display" ]; then
    local waited=0
    while [ "$(xvfb_clients)" -gt 0 ] && [ $waited -lt 200 ]; do sleep 0.1; waited=$((waited + 1)); done
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
