# The one way the scripts and the script tests start an X server of their
# own. Sourced; needs Xvfb and xdotool.

# Starts Xvfb on a free display; sets the variable named by $1 to the display
# (":N") and the one named by $2 to its process id; $3 is the screen size;
# with $4 "tcp" it also listens on TCP (port 6000+N), as a display that
# `ssh -X` forwards is reached.
# Xvfb picks the display itself (-displayfd), so servers started side by
# side never race for a number; a few tries, each waiting until the server
# answers. It never resets when its last client goes, so that the next one
# always gets in, and repeats no key (-r: a key xdotool types on a busy
# machine would count twice if its release came after the repeat delay).
start_xvfb() {
  local -n display_out=$1 pid_out=$2
  local tries start number log listen=(-nolisten tcp)
  [ "${4:-}" != tcp ] || listen=(-listen tcp)
  local tool
  for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null ||
      { echo "start_xvfb: $tool is not installed (scripts/install-deps --session)" >&2; return 1; }
  done
  number=$(mktemp "${TMPDIR:-/tmp}/kestrune-xvfb-XXXXXX") || return 1
  log=$number.log
  for tries in 1 2 3; do
    : > "$number"
    Xvfb -displayfd 3 -noreset -r "${listen[@]}" -screen 0 "${3:-1280x800x24}" \
      3> "$number" > "$log" 2>&1 &
    pid_out=$!
    start=$SECONDS
    while kill -0 "$pid_out" 2> /dev/null && [ $((SECONDS - start)) -lt 10 ]; do
      if [ -s "$number" ] && DISPLAY=":$(tr -dc 0-9 < "$number")" \
        xdotool getdisplaygeometry > /dev/null 2>&1; then
        display_out=":$(tr -dc 0-9 < "$number")"
        rm -f "$number" "$log"
        return 0
      fi
      sleep 0.1
    done
    kill "$pid_out" 2> /dev/null
    wait "$pid_out" 2> /dev/null
  done
  echo "Xvfb did not start:" >&2
  tail -n 5 "$log" >&2
  rm -f "$number" "$log"
  return 1
}

# Ends an Xvfb that start_xvfb started the way it ends cleanly, by SIGTERM,
# so that it removes its socket in /tmp/.X11-unix and its lock file; by
# SIGKILL, and saying so, when it has not ended within 10 s.
stop_xvfb() {
  local pid=$1 start=$SECONDS state
  kill -TERM "$pid" 2> /dev/null || return 0
  while :; do
    state=$(sed -n 's/^[0-9]* (.*) \(.\).*/\1/p' "/proc/$pid/stat" 2> /dev/null)
    [ -n "$state" ] && [ "$state" != Z ] || break
    if [ $((SECONDS - start)) -ge 10 ]; then
      echo "Xvfb $pid did not end within 10 s of SIGTERM; killed" >&2
      kill -KILL "$pid" 2> /dev/null
      break
    fi
    sleep 0.05
  done
  wait "$pid" 2> /dev/null
}
