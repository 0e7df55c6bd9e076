#!/bin/sh
# What a user would write without the launcher: redeem the token with curl,
# pick the connection details with jq, and start the client with its
# arguments through a pipe.
#
#   curl_jq_connect.sh API_BASE CLIENT TOKEN
set -e
curl -s -X POST -H 'Content-Type: application/json' -d "{\"token\":\"$3\"}" \
  "$1/api/connect/redeem" |
  jq -r '"/v:\(.host):\(.port // 3389)", "/u:\(.username)", "/p:\(.password)",
    "/size:1280x800", "/smart-sizing", "/network:lan", "/gfx:AVC420", "/sound",
    "/clipboard", "+multitransport", "/sec:nla", "+auto-reconnect",
    "/auto-reconnect-max-retries:15", "/log-level:WARN"' |
  "$2" /args-from:fd:0
