#!/usr/bin/env bash
# Runs every .nes under a folder through velnor-run with the NES hardware
# model and prints one line per program: PASS, FAIL or TIMEOUT, its path and
# the code or text it reported, then a total. Programs that report through
# $6000 are judged by --test-result; the others (no $6000 report by the end
# of the run) by PASSED / FAILED in the name table (--screen-text).
#
#   tools/conformance.sh FOLDER [FRAMES]   (VELNOR_RUN overrides the runner)
set -uo pipefail
folder=${1:?usage: conformance.sh FOLDER [FRAMES]}
frames=${2:-1200}  # cpu_timing_test6 needs about 16 s of emulated time
here=$(cd "$(dirname "$0")/.." && pwd)
runner=${VELNOR_RUN:-$here/build/velnor-run}
pass=0; fail=0; timeout=0
while IFS= read -r rom; do
    out=$("$runner" --machine nes --test-result --frames "$frames" "$rom" 2>&1)
    rc=$?
    text=$(tr '\n' ' ' <<<"$out" | sed -E 's/ +/ /g; s/^ //; s/ $//')
    if [ $rc -eq 5 ]; then
        # No $6000 report: look at the screen instead.
        screen=$("$runner" --machine nes --screen-text --frames "$frames" "$rom" 2>&1)
        rc=$?
        text=$(tr '\n' ' ' <<<"$screen" | sed -E 's/ +/ /g; s/^ //; s/ $//')
        if [ $rc -ne 0 ]; then status=FAIL
        elif grep -q "FAILED" <<<"$screen"; then status=FAIL
        elif grep -q "PASSED" <<<"$screen"; then status=PASS
        else status=TIMEOUT
        fi
    elif [ $rc -eq 0 ]; then status=PASS
    else status=FAIL; text="exit $rc: $text"
    fi
    case $status in PASS) pass=$((pass+1));; FAIL) fail=$((fail+1));; *) timeout=$((timeout+1));; esac
    printf '%-7s  %s  (%s)\n' "$status" "${rom#"$folder"/}" "${text:0:160}"
done < <(find "$folder" -name '*.nes' | sort)
echo "total: $pass passed, $fail failed, $timeout timed out"
[ $fail -eq 0 ] && [ $timeout -eq 0 ]
