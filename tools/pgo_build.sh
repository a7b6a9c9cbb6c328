#!/usr/bin/env bash
# Builds a folder with profile-guided optimisation of the console: first
# instrumented (VELNOR_PGO=generate, only the runner and the programs it
# plays), then the benchmark programs run headless through velnor-run (the
# demo cartridge, the CPU-heavy loop of bench/bench_nes.cpp, the sprite scene,
# the platformer and the music, each with and without sound), then the folder
# again with those counts (VELNOR_PGO=use), with link-time optimisation
# unless -DVELNOR_LTO=OFF is given.
#
#   tools/pgo_build.sh [FOLDER [--target NAME]... [CMAKE ARGUMENTS]...]
#
# FOLDER defaults to build-pgo; without --target everything is built at the
# end. FRAMES (default 3000) sets each training run's length;
# CMAKE_BUILD_PARALLEL_LEVEL the build's jobs, as for any CMake build.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
dir=${1:-build-pgo}
[ $# -gt 0 ] && shift
targets=()
while [ $# -ge 2 ] && [ "$1" = --target ]; do
    targets+=(--target "$2"); shift 2
done
frames=${FRAMES:-3000}
# RelWithDebInfo and link-time optimisation unless the arguments say otherwise.
has_build_type=0 has_lto=0
for arg in "$@"; do
    [[ $arg == -DCMAKE_BUILD_TYPE=* ]] && has_build_type=1
    [[ $arg == -DVELNOR_LTO=* ]] && has_lto=1
done
[ $has_build_type -eq 1 ] || set -- -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
[ $has_lto -eq 1 ] || set -- -DVELNOR_LTO=ON "$@"

velnor_build "$dir" --target velnor-run --target demo_rom --target nes_test_roms "$@" -DVELNOR_PGO=generate
profile=$(sed -n 's/^VELNOR_PGO_DIR:PATH=//p' "$dir/CMakeCache.txt")
# Counts of an older build would be merged into the new ones or refused.
rm -rf "$profile"
training="$dir/pgo-training"
rm -rf "$training"
mkdir -p "$training"

# The CPU-heavy program, byte for byte bench_nes.cpp's Cpu_Heavy_Rom: an
# NROM image whose loop loads, adds, stores, shifts and calls a subroutine.
cpu_heavy="$training/cpu_heavy.nes"
{
    printf 'NES\x1a\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    head -c 32768 /dev/zero | tr '\0' '\352'  # NOPs
    head -c 8192 /dev/zero                     # CHR
} >"$cpu_heavy"
put() {  # PRG offset, bytes
    printf "$2" | dd of="$cpu_heavy" bs=1 seek=$((16 + $1)) conv=notrunc status=none
}
put 0x0000 '\xa2\x00\xbd\x00\x03\x69\x07\x5d\x00\x04\x9d\x00\x03\x1e\x00\x04\xfe\x00\x05\x20\x40\x80\xe8\xd0\xe9\x4c\x00\x80'
put 0x0040 '\xa5\x10\x18\x65\x11\x85\x10\xc8\x60'  # LDA/CLC/ADC/STA zp; INY; RTS
put 0x0050 '\x40'                                  # RTI for NMI and IRQ
put 0x7ffa '\x50\x80\x00\x80\x50\x80'              # vectors

programs=("$dir/velnor-demo.nes" "$cpu_heavy" "$dir/nes-test-roms/sprite_scene.nes"
          "$dir/nes-test-roms/platformer_scene.nes" "$dir/nes-test-roms/music_loop.nes")
for rom in "${programs[@]}"; do
    name=$(basename "$rom" .nes)
    echo "Training on $name ($frames frames, silent and with sound)"
    "$dir/velnor-run" --machine nes --frames "$frames" "$rom" >/dev/null
    "$dir/velnor-run" --machine nes --frames "$frames" --wav "$training/$name.wav" "$rom" >/dev/null
done
rm -f "$training"/*.wav
[ -n "$(find "$profile" -name '*.gcda' -print -quit 2>/dev/null)" ] || {
    echo "The training wrote no counts into $profile"
    exit 1
}

cmake -S . -B "$dir" "$@" -DVELNOR_PGO=use >/dev/null
cmake --build "$dir" "${targets[@]}"
echo "Built $dir with the console's counts from $profile"
