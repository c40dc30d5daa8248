#!/usr/bin/env bash
# Makes a 60-second 1280x720 clip with sound and a 10-minute WAV once in
# $BENCH_DIR and runs the converter's conversion benchmark on them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${BUILD_DIR:-$here/build}/bin/rc_bench"
dir="${BENCH_DIR:-/tmp/rc-bench-inputs}"
mkdir -p "$dir"
if [ ! -f "$dir/clip720p.mp4" ]; then
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=60" \
    -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:amplitude=0.2:duration=60" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" \
    -filter_complex "[1][2]amerge=inputs=2[a]" -map 0:v -map "[a]" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 160k -ac 2 "$dir/clip720p.tmp.mp4"
  mv "$dir/clip720p.tmp.mp4" "$dir/clip720p.mp4"
fi
if [ ! -f "$dir/tenminutes.wav" ]; then
  ffmpeg -v error -y -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:amplitude=0.3:duration=600" \
    -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=600" \
    -filter_complex "[0][1]amerge=inputs=2" -ac 2 -c:a pcm_s16le "$dir/tenminutes.tmp.wav"
  mv "$dir/tenminutes.tmp.wav" "$dir/tenminutes.wav"
fi
"$bench" convert "$dir/clip720p.mp4" "$dir/tenminutes.wav"
