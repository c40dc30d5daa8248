#!/usr/bin/env bash
# Makes the benchmark inputs (60-minute MP3 and WAV at 44.1 kHz stereo, a
# 2-hour and a 1-minute 48 kHz stereo WAV, a 10-minute 44.1 kHz stereo WAV)
# once in $BENCH_DIR and runs every case.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${BUILD_DIR:-$here/build}/bin/sw_bench"
dir="${BENCH_DIR:-/tmp/sw-bench-inputs}"
mkdir -p "$dir"
if [ ! -f "$dir/hour.wav" ]; then
  ffmpeg -v error -y -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:amplitude=0.3:duration=3600" \
    -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=3600" \
    -filter_complex "[0][1]amerge=inputs=2" -ac 2 -c:a pcm_s16le "$dir/hour.wav"
fi
[ -f "$dir/hour.mp3" ] || lame --quiet -b 128 "$dir/hour.wav" "$dir/hour.mp3"
if [ ! -f "$dir/twohours48k.wav" ]; then
  ffmpeg -v error -y -f lavfi -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=7200" \
    -ac 2 -c:a pcm_s16le "$dir/twohours48k.wav"
fi
[ -f "$dir/minute48k.wav" ] || ffmpeg -v error -y -f lavfi \
  -i "anoisesrc=color=pink:sample_rate=48000:amplitude=0.3:duration=60" -ac 2 -c:a pcm_s16le "$dir/minute48k.wav"
if [ ! -f "$dir/tenmin.wav" ]; then
  ffmpeg -v error -y -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:amplitude=0.3:duration=600" \
    -f lavfi -i "sine=frequency=1000:sample_rate=44100:duration=600" \
    -filter_complex "[0][1]amerge=inputs=2" -ac 2 -c:a pcm_s16le "$dir/tenmin.wav"
fi
"$bench" open "$dir/hour.mp3" "$dir/hour.wav"
"$bench" save "$dir/hour.wav"
"$bench" edits
"$bench" memory "$dir/twohours48k.wav"
recovery_bench="${BUILD_DIR:-$here/build}/bin/sw_recovery_bench"
"$recovery_bench" journal_cost
"$recovery_bench" recovery_time "$dir/twohours48k.wav"
fx_bench="${BUILD_DIR:-$here/build}/bin/sw_fx_bench"
"$fx_bench" apply "$dir/hour.wav"
"$fx_bench" speed "$dir/tenmin.wav"
[ -f "$dir/ten.wav" ] || sox "$dir/tenmin.wav" "$dir/ten.wav" trim 0 10
"$fx_bench" preview "$dir/ten.wav"
"$fx_bench" memory "$dir/twohours48k.wav"
"${BUILD_DIR:-$here/build}/bin/sw_favorite_bench" "$dir/hour.wav"
# Speech: 1,000 words; CD: a 10-minute track as a CUE/BIN image.
if [ ! -f "$dir/words.txt" ]; then
  python3 -c "
import random
random.seed(3)
w = 'the quick brown fox jumps over lazy dog and then runs into forest where many birds sing under bright summer sky while children play near river bank'.split()
print(' '.join(random.choice(w) + ('.' if i % 12 == 11 else '') for i in range(1000)))" > "$dir/words.txt"
fi
if [ ! -f "$dir/tenmin.cue" ]; then
  ffmpeg -v error -y -i "$dir/tenmin.wav" -f s16le -c:a pcm_s16le "$dir/tenmin.bin"
  printf 'FILE "tenmin.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' > "$dir/tenmin.cue"
fi
disc_bench="${BUILD_DIR:-$here/build}/bin/sw_disc_bench"
"$disc_bench" tts "$dir/words.txt"
"$disc_bench" cd "$dir/tenmin.cue"
view_bench="${BUILD_DIR:-$here/build}/bin/sw_view_bench"
"$view_bench" redraw "$dir/twohours48k.wav" "$dir/minute48k.wav"
"$view_bench" spectral "$dir/tenmin.wav"
"$here/bench/capture.sh"
"$here/bench/batch.sh"
"$here/bench/recaster_add.sh"
"$here/bench/recaster_convert.sh"
"$here/bench/recaster_download.sh"
