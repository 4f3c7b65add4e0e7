# Private Xvfb displays for the scripts; sourced, not run. scripts/lib/xvfb
# does the work (the Python tests run it too).
#
#   trap stop_xvfb EXIT   (or a cleanup that calls it), then
#   start_xvfb WxHxD NAME
# starts Xvfb on a display number it picks itself and exports DISPLAY.
# stop_xvfb waits until no client holds the display any more, then ends it.

xvfb_pid=""
xvfb_display=""

start_xvfb() {
  local started
  started=$("$(dirname "${BASH_SOURCE[0]}")/xvfb" start "$1" "$2") || return 1
  xvfb_pid=${started%% *}
  xvfb_display=${started#* }
  export DISPLAY="$xvfb_display"
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  "$(dirname "${BASH_SOURCE[0]}")/xvfb" stop "$xvfb_pid" "$xvfb_display" || true
  xvfb_pid=""
}
