# A virtual display for the scripts that need one; sourced, it defines:
#   start_xvfb FILE   starts Xvfb on a display that it picks itself (FILE receives the number
#                     once the server accepts connections), exports DISPLAY and sets xvfb_pid.
#                     Fails with a message when no display came up.
#   stop_xvfb         stops the server that start_xvfb started, if any, and waits for it.
#   wait_for_window NAME SECONDS   waits until a window named NAME is on $DISPLAY; fails
#                     when none came within SECONDS.
#   picture_of_dialog OUT   a second for the dialog to paint, then a picture of the display
#                     cut to what stands on its uniform background, without time stamps.
xvfb_pid=""
start_xvfb() {
  local file=$1 display
  # -noreset: by default the server resets when its last client leaves, and a client that
  # connects during the reset is refused ("could not connect to display").
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do # 30 s: a loaded machine may take that long to start it
    [ -s "$file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "$(basename "$0"): Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  display=$(tr -dc '0-9' <"$file")
  [ -n "$display" ] || { echo "$(basename "$0"): Xvfb gave no display number" >&2; return 1; }
  export DISPLAY=":$display"
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
wait_for_window() {
  local name=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    xwininfo -root -tree 2>/dev/null | grep -qF "\"$name\"" && return 0
    sleep 0.1
  done
  return 1
}
picture_of_dialog() {
  sleep 1
  import -window root png:- | convert png:- -trim +repage -strip "$1"
}
