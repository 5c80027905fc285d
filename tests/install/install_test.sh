#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses it as a user would: the programs through the
# links on PATH, the desktop entry and AppStream data through their validators, the icons, the
# manual page and the help. The installed window starts offscreen, shows itself (its install
# report reaches a server of this test on 127.0.0.1) and hands over to a second start.
#   install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR WORK_DIR}
work=${2:?usage: install_test.sh BUILD_DIR WORK_DIR}

failures=0
passes=0
check() {   # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

program=$prefix/lib/quillory
for file in quillory quillory-cli English.ini German.ini French.ini Spanish.ini Italian.ini Portuguese.ini \
            Quillory.chm help/index.html help/raw-access.html help/images/main-window-results.png; do
  check "$file in the program folder" test -f "$program/$file"
done
for name in quillory quillory-cli; do
  check "bin/$name is a relative link to the program folder" \
    test "$(readlink "$prefix/bin/$name")" = "../lib/quillory/$name"
  check "bin/$name resolves" test -x "$prefix/bin/$name"
done

share=$prefix/share
id=com.quillory.Quillory
check "desktop entry is valid" desktop-file-validate "$share/applications/$id.desktop"
check "AppStream data is valid" appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
check "AppStream data has a screenshot" grep -q '<screenshot type="default">' "$share/metainfo/$id.metainfo.xml"
png_size() {   # width x height from the PNG header
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
for size in 48 128; do
  icon=$share/icons/hicolor/${size}x$size/apps/$id.png
  check "icon $size" test "$(png_size "$icon")" = "${size}x$size"
done
check "scalable icon" grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg"
check "icon named by the desktop entry" grep -qx "Icon=$id" "$share/applications/$id.desktop"
check "manual page" test -s "$share/man/man1/quillory-cli.1"
if command -v groff >/dev/null; then
  check "manual page renders without warnings" \
    test -z "$(groff -man -Tutf8 -ww -z "$share/man/man1/quillory-cli.1" 2>&1)"
fi

export PATH=$prefix/bin:$PATH
export XDG_CONFIG_HOME=$work/config
check "quillory-cli --version" test "$(quillory-cli --version)" = "quillory-cli 2.4"
help_status=0
help_text=$(quillory-cli --help 2>/dev/null) || help_status=$?
check "quillory-cli --help exits 0" test "$help_status" -eq 0
check "quillory-cli --help writes to stdout" grep -q '^usage: quillory-cli' <<<"$help_text"

# The language file comes from the program folder, found through the link: German with
# Language 2, from a working folder that holds no language file.
mkdir -p "$XDG_CONFIG_HOME/Brennwick"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Brennwick\\Quillory]\r\n"Language"=dword:00000002\r\n' \
  >"$XDG_CONFIG_HOME/Brennwick/Quillory.reg"
message=$(cd "$work" && quillory-cli probe "$work/no-such-volume" 2>&1 || true)
check "quillory-cli speaks German from the installed language file" test "$message" = "Laufwerk nicht gefunden! ($work/no-such-volume)"

# The installed window: a report server on loopback, then the program from PATH, offscreen.
runtime=$work/runtime
mkdir -m 0700 "$runtime"
server_log=$work/requests.log
: >"$server_log"
timeout 120 python3 - "$work/port" "$server_log" <<'EOF' &
import http.server, sys
port_file, log_file = sys.argv[1], sys.argv[2]
class Report(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_file, "a") as log:
            log.write(self.path + "\n")
        self.send_response(200)
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Report)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_port))
import os
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
EOF
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime QUILLORY_NETWORK=online
export QUILLORY_REPORT_URL=http://127.0.0.1:$port/report
for proxy in http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY; do unset "$proxy"; done
export no_proxy='*' NO_PROXY='*'
(cd "$work" && QUILLORY_REPORT_RESTORE=1 exec quillory) 2>"$work/window.err" &
window=$!
for _ in $(seq 200); do [ -s "$server_log" ] && break; sleep 0.1; done
check "the installed window showed itself and sent its report" \
  test "$(head -n1 "$server_log")" = "/report?partner=Quillory&build=2.4&compiler="

# A second start hands over to the running window and ends.
check "a second start hands over" timeout 20 quillory
for _ in $(seq 100); do grep -q 'restore request' "$work/window.err" && break; sleep 0.1; done
check "the running window took the request" grep -q 'restore request' "$work/window.err"
check "the window still runs" kill -0 "$window"

kill "$window" 2>/dev/null || true
wait "$window" 2>/dev/null || true
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
