#!/bin/sh
# SPDX-License-Identifier: MIT
# The real program started and stopped on a large clookout.ini and win.ini:
# the time from launch to the first logged record, the whole run, and the
# peak memory (from /usr/bin/time -v).  Not part of the tests.
#   bench/profile_run.sh [program] [megabytes]
set -eu
program=${1:-build/clookout}
megabytes=${2:-100}
case $program in /*) ;; *) program=$(pwd)/$program ;; esac
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time: scripts/install-deps bench)" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/lookout-profile-run-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/work" "$root/config/casa-lookout" "$root/runtime"
chmod 700 "$root/runtime"

# Hand-kept notes first, the program's own section last: each look-up has the
# whole file before it.
large() {
    lines=$((megabytes * 1024 * 1024 / 48))
    {
        printf '; kept by hand\r\n[Notes]\r\n'
        seq -f 'note%08.0f=a line the operator keeps here' 1 "$lines" | sed 's/$/\r/'
        printf '\r\n'
        cat
    } >"$1"
}
printf '[ Configuration]\r\nsTemper=72\r\nsHumidity=45\r\ncTemper=1\r\ncHumidity=2\r\nalarm1Set=0\r\nalarm2Set=0\r\nalarm3Set=0\r\nalarm4Set=0\r\nalarm1Delay=0\r\nalarm2Delay=0\r\nalarm3Delay=0\r\nalarm4Delay=0\r\naudibleon=1\r\n' |
    large "$root/config/casa-lookout/clookout.ini"
printf '[intl]\r\niDate=1\r\niTime=1\r\nsDate=.\r\n' | large "$root/config/casa-lookout/win.ini"
printf '        Casa Lookout Log File  \r\n\r\n   Date      Time          Event\r\n\r\n' >"$root/work/LOGFILE.DAT"

cd "$root/work"
start=$(date +%s%N)
XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/runtime" QT_QPA_PLATFORM=offscreen \
    /usr/bin/time -v -o "$root/time.txt" "$program" &
pid=$!
# The start record is the log's first after its 71-byte header.
waited=0
while [ "$(stat -c %s LOGFILE.DAT)" -le 71 ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -gt 12000 ]; then
        echo "the program logged no start record" >&2
        kill -TERM "$(pgrep -P "$pid")" 2>/dev/null || true
        wait "$pid" || true
        exit 1
    fi
    sleep 0.01
    waited=$((waited + 1))
done
started=$(date +%s%N)
# The stop signal goes to the program, not to /usr/bin/time around it.
child=$(pgrep -P "$pid")
kill -TERM "$child"
wait "$pid" || true
stopped=$(date +%s%N)

size=$(stat -c %s "$root/config/casa-lookout/clookout.ini")
printf 'files: %s MB each\n' "$megabytes"
printf 'launch to the start record: %d ms\n' $(((started - start) / 1000000))
printf 'stop signal to end: %d ms\n' $(((stopped - started) / 1000000))
grep -E 'Maximum resident|Elapsed' "$root/time.txt"
grep -c 'audibleon=1' "$root/config/casa-lookout/clookout.ini" >/dev/null || echo "settings lost" >&2
[ "$size" -gt 0 ] || echo "settings file empty" >&2
