#!/usr/bin/env bash
# Makes a 200 MB stream once in $BENCH_DIR and runs the download benchmark
# (loopback web server, HTTP and HTTPS) on it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${BUILD_DIR:-$here/build}/bin/rc_download_bench"
dir="${BENCH_DIR:-/tmp/rc-bench-inputs}"
mkdir -p "$dir"
if [ ! -f "$dir/stream200mb.bin" ]; then
  head -c 200000000 /dev/urandom > "$dir/stream200mb.tmp"
  mv "$dir/stream200mb.tmp" "$dir/stream200mb.bin"
fi
"$bench" "$dir/stream200mb.bin"
