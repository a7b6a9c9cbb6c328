#!/usr/bin/env bash
# Runs every .nes under a folder through velnor-run with the NES hardware
# model and prints one line per program: PASS, FAIL or TIMEOUT, its path and
# the code or text it reported, then a total. Programs that report through
# $6000 are judged by --test-result; the others (no $6000 report by the end
# of the run) by PASSED / FAILED in the name table (--screen-text), or by the
# result code older programs print alone on a line ($01 = passed).
#
#   tools/conformance.sh FOLDER [FRAMES]   (VELNOR_RUN overrides the runner)
set -uo pipefail
folder=${1:?usage: conformance.sh FOLDER [FRAMES]}
frames=${2:-1200}  # cpu_timing_test6 needs about 16 s of emulated time
here=$(cd "$(dirname "$0")/.." && pwd)
runner=${VELNOR_RUN:-$here/build/velnor-run}
pass=0; fail=0; timeout=0
while IFS= read -r rom; do
    # One run: the $6000 report if there is one, and the name table after the
    # last frame (its 30 rows come first in the output, the report text after).
    out=$("$runner" --machine nes --test-result --screen-text --frames "$frames" "$rom" 2>&1)
    rc=$?
    screen=$(head -n 30 <<<"$out")
    report=$(tail -n +31 <<<"$out")
    if [ $rc -eq 5 ]; then
        # No final $6000 report: judge by the screen.
        text=$(tr '\n' ' ' <<<"$screen" | sed -E 's/ +/ /g; s/^ //; s/ $//')
        # Older programs print only a result code, "$01" meaning passed.
        code=$(grep -oE '^ *\$[0-9A-F]{2}$' <<<"$screen" | head -n 1 | tr -d ' ')
        if grep -q "FAILED" <<<"$screen"; then status=FAIL
        elif grep -q "PASSED" <<<"$screen"; then status=PASS
        elif [ "$code" = '$01' ]; then status=PASS
        elif [ -n "$code" ]; then status=FAIL
        else status=TIMEOUT
        fi
    else
        text=$(tr '\n' ' ' <<<"$report" | sed -E 's/ +/ /g; s/^ //; s/ $//')
        if [ $rc -eq 0 ]; then status=PASS
        else status=FAIL; text="exit $rc: $text"
        fi
        # Messages (a halted CPU, an unloadable file) come before any screen.
        if [ $rc -ge 2 ]; then text="exit $rc: $(tr '\n' ' ' <<<"$out" | sed -E 's/ +/ /g')"; fi
    fi
    case $status in PASS) pass=$((pass+1));; FAIL) fail=$((fail+1));; *) timeout=$((timeout+1));; esac
    printf '%-7s  %s  (%s)\n' "$status" "${rom#"$folder"/}" "${text:0:160}"
done < <(find "$folder" -name '*.nes' | sort)
echo "total: $pass passed, $fail failed, $timeout timed out"
[ $fail -eq 0 ] && [ $timeout -eq 0 ]
