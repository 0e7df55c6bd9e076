# Pieces of a local RDP server for a real session on this machine: a virtual
# screen (Xvfb), FreeRDP's shadow server on 127.0.0.1 with NLA and a SAM file
# made for the run, and the wait for it. Sourced by scripts/demo-session and
# the real-session test; every wait is bounded.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.bash"

# The NT hash of the password on standard input (MD4 of its UTF-16LE form),
# in lower-case hex. Kept off every command line: the password is read from
# standard input.
nt_hash() {
  iconv -f UTF-8 -t UTF-16LE | openssl dgst -md4 -provider default -provider legacy -r \
    | cut -d' ' -f1
}

# Writes a SAM file for USER with the password on standard input.
write_sam_file() {
  local user=$1 file=$2 hash
  hash=$(nt_hash) || return 1
  [[ $hash =~ ^[0-9a-f]{32}$ ]] || { echo "cannot compute the NT hash (openssl legacy provider?)" >&2; return 1; }
  (umask 077 && printf '%s:::%s:::\n' "$user" "$hash" > "$file")
}

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
  local port tries
  for tries in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# Waits up to $2 seconds for something to listen on port $1 of the address
# $3 (default 127.0.0.1).
wait_for_port() {
  local port=$1 limit=$2 address=${3:-127.0.0.1} start=$SECONDS
  until (exec 3<> "/dev/tcp/$address/$port") 2> /dev/null; do
    [ $((SECONDS - start)) -lt "$limit" ] || return 1
    sleep 0.1
  done
}

# The shadow server to run: FreeRDP 3's when it is on PATH, else FreeRDP 2's;
# KESTRUNE_SHADOW names another.
shadow_program() {
  if [ -n "${KESTRUNE_SHADOW:-}" ]; then
    echo "$KESTRUNE_SHADOW"
  elif command -v freerdp-shadow-cli3 > /dev/null; then
    echo freerdp-shadow-cli3
  else
    echo freerdp-shadow-cli
  fi
}

# Starts the shadow server of DISPLAY on ADDRESS:PORT (ADDRESS $6, default
# 127.0.0.1) with the SAM file, its log in LOG; sets the variable named by $1
# to its process id and waits until it listens. The server's configuration
# (its certificate and key, made at its first start) is in a folder of its
# own beside the log, so that servers started side by side never write or
# read each other's half-made files in the user's.
start_shadow_server() {
  local -n shadow_pid_out=$1
  local display=$2 port=$3 sam=$4 log=$5 address=${6:-127.0.0.1}
  local home=${log%.log}-home
  mkdir -p "$home/.config"
  DISPLAY=$display HOME=$home XDG_CONFIG_HOME=$home/.config "$(shadow_program)" \
    "/bind-address:$address" "/port:$port" /sec:nla "/sam-file:$sam" > "$log" 2>&1 &
  shadow_pid_out=$!
  wait_for_port "$port" 15 "$address" ||
    { echo "the shadow server did not listen on $address port $port" >&2; return 1; }
}

# What a real session needs on this machine, named as install-deps --session
# installs it; prints what is missing. The client is $1 (a name on PATH or a
# path); without it, any FreeRDP client the launcher takes (FreeRDP 3's or
# FreeRDP 2's, whichever the release ships).
missing_session_tools() {
  local tool missing=() client=${1:-}
  if [ -z "$client" ]; then
    for client in xfreerdp3 sdl-freerdp3 xfreerdp; do
      command -v "$client" > /dev/null && break
    done
  fi
  for tool in "$client" "$(shadow_program)" Xvfb xdotool openssl iconv; do
    command -v "$tool" > /dev/null || missing+=("$tool")
  done
  echo "${missing[*]}"
}
