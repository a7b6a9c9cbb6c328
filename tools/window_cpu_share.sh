#!/usr/bin/env bash
# The window's CPU share while a game runs paced on the hardware model: with
# sound and without. For each, a copy of the program in a folder of its own,
# with a velnor32.ini choosing the hardware model (and muting the sound for
# the silent run), starts the cartridge, runs WARMUP seconds, then the CPU
# time of all its threads (utime + stime of /proc/PID/stat) over SECONDS
# seconds is taken as a share of one core. Needs an X display (DISPLAY), e.g.
# `Xvfb :97 -screen 0 1280x1024x24 &` and `DISPLAY=:97 openbox &`; the sound
# goes to SDL's dummy device unless SDL_AUDIODRIVER says otherwise.
#
#   tools/window_cpu_share.sh [--seconds N] [--warm-up N] [--threads] [PROGRAM [CARTRIDGE]]
#
# PROGRAM defaults to build/velnor32, CARTRIDGE to the demo cartridge beside
# it. --threads also prints each thread's share.
set -euo pipefail
seconds=20 warmup=5 threads=0
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --warm-up) warmup=$2; shift 2 ;;
    --threads) threads=1; shift ;;
    -*) echo "Unknown option $1"; exit 2 ;;
    *) break ;;
    esac
done
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/velnor32}")
cartridge=$(realpath "${2:-$(dirname "$program")/velnor-demo.nes}")
[ -x "$program" ] || { echo "No program at $program: build velnor32 first."; exit 2; }
[ -f "$cartridge" ] || { echo "No cartridge at $cartridge."; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "DISPLAY is not set: the window needs an X display (Xvfb :97 & and DISPLAY=:97)."; exit 2; }
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ticks=$(getconf CLK_TCK)

pid=
folder=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    [ -n "$folder" ] && rm -rf "$folder"
    pid= folder=
}
trap cleanup EXIT

cpu_ticks() {  # /proc stat file: utime + stime (the fields after the name in parentheses)
    local rest
    rest=$(sed 's/.*) //' "$1")
    awk '{print $12 + $13}' <<<"$rest"
}

thread_ticks() {  # pid: "tid name ticks" for each thread
    local task
    for task in /proc/"$1"/task/*; do
        [ -r "$task/stat" ] || continue
        printf '%s %s %s\n' "$(basename "$task")" "$(tr ' ' '_' <"$task/comm")" "$(cpu_ticks "$task/stat")"
    done
}

measure() {  # label, mute (0 or 1)
    folder=$(mktemp -d)
    cp "$program" "$folder/velnor32"
    cp "$cartridge" "$folder/game.nes"
    printf '[Machine]\nModel=nes\n\n[Sound]\nMute=%s\n' "$2" >"$folder/velnor32.ini"
    (cd "$folder" && exec ./velnor32 game.nes >"$folder/out.txt" 2>&1) &
    pid=$!
    sleep "$warmup"
    kill -0 "$pid" 2>/dev/null || { echo "$1: the program ended early:"; cat "$folder/out.txt"; exit 1; }
    local before after start end
    local threads_before
    threads_before=$(thread_ticks "$pid")
    start=$(date +%s.%N)
    before=$(cpu_ticks /proc/"$pid"/stat)
    sleep "$seconds"
    after=$(cpu_ticks /proc/"$pid"/stat)
    end=$(date +%s.%N)
    awk -v label="$1" -v d=$((after - before)) -v hz="$ticks" -v t0="$start" -v t1="$end" \
        'BEGIN { cpu = d / hz; wall = t1 - t0;
                 printf "%s: %.2f %% of one core (%.2f s of CPU in %.1f s)\n", label, 100 * cpu / wall, cpu, wall }'
    if [ "$threads" -eq 1 ]; then
        thread_ticks "$pid" | awk -v hz="$ticks" -v wall="$seconds" -v before="$threads_before" '
            BEGIN { n = split(before, lines, "\n"); for (i = 1; i <= n; ++i) { split(lines[i], f, " "); was[f[1]] = f[3] } }
            { d = $3 - was[$1]; if (d > 0) printf "    thread %s %s: %.2f %%\n", $1, $2, 100 * d / hz / wall }'
    fi
    cleanup
}

measure "with sound (SDL_AUDIODRIVER=$SDL_AUDIODRIVER)" 0
measure "without sound (muted)" 1
