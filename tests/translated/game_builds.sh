#!/usr/bin/env bash
# Game builds of real cartridges, checked against the interpreter: builds the
# game executables of the test tree (icebrand_test_NAME, each with one
# image's translated code), runs each translated and with --interp-only on
# the same scripted input, and requires identical hash lines for every frame,
# an identical bus trace of one frame and identical final memory dumps. A
# second round rebuilds the games with the miss logs of the first and
# requires the homebrew games to run more than 95% of their cycles
# translated. Last, a game executable must refuse other images, with the
# messages of the identity check, and accept its own.
#
# Usage: game_builds.sh CMAKE BUILD_DIR WORK_DIR TESTROMS INPUT GAME...
#   GAME: NAME:IMAGE:FRAMES:TRACED_FRAME:REQUIRED_NATIVE_PERCENT; the miss log
#   of NAME (WORK_DIR/NAME.miss) is an input of its translation.
# Exit status 77: skipped, TESTROMS is not there.
set -euo pipefail
cmake=$1
build=$2
work=$3
roms=$4
input=$5
shift 5
games=("$@")
jobs=3
if [ ! -d "$roms" ]; then
    echo "skipped: the shared test cartridges are not in $roms"
    exit 77
fi
mkdir -p "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

build_games() {  # round
    local targets=()
    for game in "${games[@]}"; do targets+=("icebrand_test_${game%%:*}"); done
    local start=$SECONDS
    "$cmake" --build "$build" -j "$jobs" --target "${targets[@]}" >"$work/build_round$1.log" 2>&1 ||
        { tail -30 "$work/build_round$1.log"; fail "the round $1 game build"; }
    if grep -q "warning:" "$work/build_round$1.log"; then
        grep "warning:" "$work/build_round$1.log" | head
        fail "warnings in the round $1 game build"
    fi
    echo "round $1: built ${#targets[@]} games in $((SECONDS - start)) s"
}

# One headless run; its outputs go to $work/NAME.MODE.*
run_game() {  # name image frames traced mode
    local name=$1 image=$roms/$2 frames=$3 traced=$4 mode=$5
    local out=$work/$name.$mode
    local flags=(--headless --frames "$frames" --hash-out "$out.hash" --trace-out "$out.trace"
                 --trace-frame "$traced" --mem-out "$out.mem" --mem-frame $((frames - 1)))
    flags+=(--input "$input")
    case $mode in
    interp) flags+=(--interp-only) ;;
    native) flags+=(--miss-log "$work/$name.miss") ;;
    esac
    "$build/tests/translated/icebrand_test_$name" "$image" "${flags[@]}" >"$out.summary" 2>&1 ||
        fail "$name ($mode) ended with status $?: $(tail -3 "$out.summary")"
}

compare_runs() {  # name mode
    local name=$1 mode=$2
    for kind in hash trace mem; do
        cmp -s "$work/$name.$mode.$kind" "$work/$name.interp.$kind" ||
            fail "$name: the $kind output of the $mode run differs from the interpreter's"
    done
}

native_share() {  # summary file -> the percentage of the mode line
    sed -n 's/^mode=native .*(\([0-9.]*\)%).*/\1/p' "$1"
}

run_all() {  # mode...: every game in every mode, $jobs at a time
    for game in "${games[@]}"; do
        IFS=: read -r name image frames traced _ <<<"$game"
        for mode in "$@"; do echo "$name $image $frames $traced $mode"; done
    done | xargs -P "$jobs" -L 1 bash -c \
        "$(declare -f run_game fail); build='$build' work='$work' roms='$roms' input='$input' run_game \"\$@\"" _
}

# Round 1: vectors only (empty miss logs); the translated runs write the
# miss logs.
for game in "${games[@]}"; do : >"$work/${game%%:*}.miss"; done
build_games 1
run_all native interp
for game in "${games[@]}"; do
    name=${game%%:*}
    compare_runs "$name" native
    echo "round 1: $name translated = interpreted; $(native_share "$work/$name.native.summary")% native"
done

# Round 2: the miss logs add entry points.
build_games 2
run_all second
for game in "${games[@]}"; do
    IFS=: read -r name _ _ _ required <<<"$game"
    compare_runs "$name" second
    share=$(native_share "$work/$name.second.summary")
    echo "round 2: $name translated = interpreted; $share% native"
    awk -v s="$share" -v r="$required" 'BEGIN {exit !(s > r || r == 0)}' ||
        fail "$name ran only $share% of its cycles translated after the miss-log round (more than $required% required)"
done

# Identity: the falling build takes falling.nes, refuses rhde.nes (other
# metadata) and a copy of falling.nes with one PRG byte changed.
falling=$build/tests/translated/icebrand_test_falling
"$falling" "$roms/homebrew/falling/falling.nes" --headless --frames 1 >/dev/null 2>&1 ||
    fail "the falling build refused its own image"
status=0
"$falling" "$roms/homebrew/rhde/rhde.nes" --headless --frames 1 >"$work/other.out" 2>&1 || status=$?
[ "$status" = 2 ] && grep -q "Cartridge metadata differs from the compiled program; regenerate native code" "$work/other.out" ||
    fail "another image's metadata: status $status, $(cat "$work/other.out")"
cp "$roms/homebrew/falling/falling.nes" "$work/patched.nes"
offset=$((16 + 0x100))
byte=$(od -An -tu1 -j "$offset" -N1 "$work/patched.nes" | tr -d ' ')
printf "\\x$(printf %02x $(((byte + 1) & 255)))" | dd of="$work/patched.nes" bs=1 seek="$offset" conv=notrunc status=none
status=0
"$falling" "$work/patched.nes" --headless --frames 1 >"$work/patched.out" 2>&1 || status=$?
[ "$status" = 2 ] && grep -q "PRG ROM does not match the ROM 'game' was recompiled from (hash " "$work/patched.out" ||
    fail "another image's PRG: status $status, $(cat "$work/patched.out")"
echo "identity: the game build takes its own image and refuses others"

# The game module runs in every game build: on the homebrew game's RAM (which
# means nothing to it) every option on for 3600 frames, pictures written,
# must end cleanly.
module=$work/module
rm -rf "$module" && mkdir -p "$module"
(cd "$module" && XDG_DATA_HOME="$module" VEK_RINK_DUMP=1 VEK_WIDE_SHOT=600 VEK_MOTION_TRACE="$module/motion.txt" \
    "$falling" "$roms/homebrew/falling/falling.nes" --headless --frames 3600 --input "$input" \
    --present-out "$module/p.png" --present-every 600 --screenshot "$module/s.png" --shot-every 900 \
    --scroll-log "$module/scroll.log" --oam-log "$module/oam.log" --flicker-log "$module/flicker.log" \
    --ram-log "$module/ram.bin" --scroll-line 100 --overscan 4,4,4,4 --smooth 3 --smooth-margin 12 \
    --no-sprite-limit 1 --sprite-order 1 --flash-soften 3 --flash-colour 5 --char-glide 1 --present-rate 240 \
    --present-scale 2 --wide 128 --period 10 >"$module/run.out" 2>&1) ||
    fail "the game module with every option on: status $?: $(tail -3 "$module/run.out")"
[ "$(ls "$module"/p_*.png | wc -l)" = 6 ] || fail "the game module run wrote $(ls "$module"/p_*.png | wc -l) pictures, not 6"
[ "$(wc -l <"$module/scroll.log")" = 3602 ] || fail "the game module's scroll log has $(wc -l <"$module/scroll.log") lines"
echo "game module: every option on for 3600 frames in the falling build"
