#!/usr/bin/env bash
# Renders recaster's pages, log window and about box offscreen to PNG files in
# shots/recaster/, once per layout variant (Skin 0 to 3), with a few probed
# files in the input list.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${BUILD_DIR:-$here/build}/bin/recaster"
out="$here/shots/recaster"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
ffmpeg -v error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=3" -f lavfi -i "sine=duration=3" \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/Holiday clip.mp4"
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=5" -c:a libmp3lame -b:a 128k "$work/Song.mp3"
media="$work/Holiday clip.mp4:$work/Song.mp3"
# The download pages fetch two videos from a loopback web server; the second
# stream trickles, so Step6 is pictured mid-download.
python3 "$here/tests/support/web_server.py" serve "$work/routes.json" "$work/requests.log" > "$work/port" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.1; done
site="http://127.0.0.1:$(sed -n 's/^PORT //p' "$work/port")"
python3 - "$site" "$work/Holiday clip.mp4" > "$work/routes.json" <<'PY'
import json, sys, urllib.parse as u
site, clip = sys.argv[1], sys.argv[2]
routes = {}
for vid, title, trickle in (("holiday", "Holiday at the sea &amp; the hills", None), ("concert", "Live concert (full)", [3000, 0.1])):
    routes["/watch?v=" + vid] = {"body": '<meta name="title" content="%s">var v = "&video_id=%s&t=1";' % (title, vid)}
    entry = "url=" + u.quote(site + "/s/" + vid, safe="") + "&itag=18"
    routes["/get_video_info?video_id=%s&" % vid] = {"body": "status=ok&url_encoded_fmt_stream_map=" + u.quote(entry, safe="")}
    routes["/s/" + vid] = {"file": clip, **({"trickle": trickle} if trickle else {})}
print(json.dumps(routes))
PY
export RC_VIDEO_SITE="$site" RC_SCREENSHOT_URLS="$site/watch?v=holiday $site/watch?v=concert"
for skin in 0 1 2 3; do
  dir="$work/skin$skin"
  mkdir -p "$dir"
  cp -r "$app/recaster" "$app/sounds" "$app/icons" "$dir/"
  sed "s/^Skin=.*/Skin=$skin/" "$app/lame.dll" > "$dir/lame.dll"
  RC_SCREENSHOT_DIR="$out" RC_SCREENSHOT_PREFIX="skin${skin}_" RC_SCREENSHOT_MEDIA="$media" \
    "$dir/recaster" 2>/dev/null
done
echo "pictures in $out"
