#!/usr/bin/env bash
# The batch converter benchmarks: 100 WAV files of 30 s (44.1 kHz stereo
# 16-bit) into MP3, and a 2-hour 48 kHz stereo WAV for the memory case.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${BUILD_DIR:-$here/build}/bin/sw_batch_bench"
dir="${BENCH_DIR:-/tmp/sw-bench-inputs}"
count="${SW_BATCH_FILES:-100}"
mkdir -p "$dir/batch30"
if [ ! -f "$dir/batch30/one.wav" ]; then
  ffmpeg -v error -y -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:amplitude=0.3:duration=30" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
    -filter_complex "[0][1]amerge=inputs=2" -ac 2 -c:a pcm_s16le "$dir/batch30/one.wav"
fi
mkdir -p "$dir/batch30/in"
for i in $(seq -w 1 "$count"); do
  [ -f "$dir/batch30/in/f$i.wav" ] || cp "$dir/batch30/one.wav" "$dir/batch30/in/f$i.wav"
done
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$bench" mp3 "$dir/batch30/in" "$out/mp3"
if [ ! -f "$dir/twohours48k.wav" ]; then
  ffmpeg -v error -y -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=7200" \
    -ac 2 -c:a pcm_s16le "$dir/twohours48k.wav"
fi
"$bench" memory "$dir/twohours48k.wav" "$out/memory"
