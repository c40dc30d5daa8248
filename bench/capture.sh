#!/usr/bin/env bash
# The recording and frequency analysis benchmarks on a private sound server
# (a null sink "out" with a 1 kHz tone playing into it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${BUILD_DIR:-$here/build}/bin/sw_capture_bench"
dir="${BENCH_DIR:-/tmp/sw-bench-inputs}"
seconds="${CAPTURE_BENCH_SECONDS:-60}"
mkdir -p "$dir"
[ -f "$dir/minute48k.wav" ] || ffmpeg -v error -y -f lavfi \
  -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=60" -ac 2 -c:a pcm_s16le "$dir/minute48k.wav"
[ -f "$dir/tone1k.wav" ] || ffmpeg -v error -y -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=600" \
  -ac 2 -c:a pcm_s16le "$dir/tone1k.wav"
server="$(mktemp -d)"
mkdir -p "$server/runtime" "$server/state"
PULSE_RUNTIME_PATH="$server/runtime" PULSE_STATE_PATH="$server/state" pulseaudio -n --daemonize=no \
  --exit-idle-time=-1 --disallow-exit "--load=module-null-sink sink_name=out" \
  "--load=module-native-protocol-unix socket=$server/native auth-anonymous=1" >"$server/log" 2>&1 &
pulse=$!
player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null || true
  kill "$pulse" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$server"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -S "$server/native" ] && break; sleep 0.1; done
export PULSE_SERVER="unix:$server/native"
paplay -d out "$dir/tone1k.wav" &
player=$!
sleep 1
"$bench" record_cpu "$seconds"
kill "$player" 2>/dev/null || true
player=""
"$bench" analysis_refresh "$dir/minute48k.wav"
"$bench" analysis_play_cpu "$dir/minute48k.wav" "$seconds"
