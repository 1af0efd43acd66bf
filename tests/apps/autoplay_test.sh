#!/usr/bin/env bash
# yomibi --headless --autoplay --fast --share --language en: exits 0, shares, prints the saved
# picture's path, and that file is a real PNG of the framed picture; --summary writes one line
# for each scene it went through.
set -uo pipefail
bin="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# In English, pressing Share after saving; with no install config the game contacts nothing
# outside loopback, not even a name server: every connect is traced when strace is there.
trace=()
if command -v strace >/dev/null; then
  trace=(strace -f -qq -e trace=connect -o "$dir/connects.txt")
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # LeakSanitizer cannot run under ptrace
fi
env -u YOMIBI_CONFIG -u YOMIBI_WEATHER_KEY "${trace[@]}" \
  "$bin" --headless --autoplay --fast --share --language en --data "$dir" --timeout 600 \
  --summary "$dir/summary.txt" \
  >"$dir/out.txt" 2>"$dir/log.txt"
rc=$?
if [ $rc -ne 0 ]; then
  echo "yomibi exited $rc"; grep -E "autoplay|error" "$dir/log.txt" | tail -20
  exit 1
fi
grep -q "autoplay: result: share done" "$dir/log.txt" || { echo "the visit did not share"; exit 1; }
grep -q "Share result: Shared" "$dir/log.txt" || { echo "the share sheet reported nothing"; exit 1; }
if [ -f "$dir/connects.txt" ]; then
  outside=$(grep -E "connect\(" "$dir/connects.txt" | grep -E "AF_INET6?" |
            grep -vE 'inet_addr\("127\.|inet_pton\(AF_INET6, "::1"' || true)
  [ -z "$outside" ] || { echo "contacted hosts outside loopback:"; echo "$outside"; exit 1; }
fi
picture=$(tail -n 1 "$dir/out.txt")
case "$picture" in "$dir"/*) ;; *) echo "the picture '$picture' is not below the data folder $dir"; exit 1 ;; esac
[ -s "$picture" ] || { echo "no saved picture at '$picture'"; exit 1; }
# PNG signature and a plausible size from the IHDR chunk.
sig=$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')
[ "$sig" = "89504e470d0a1a0a" ] || { echo "'$picture' is not a PNG"; exit 1; }
w=$((16#$(dd if="$picture" bs=1 skip=16 count=4 2>/dev/null | od -An -tx1 | tr -d ' \n')))
h=$((16#$(dd if="$picture" bs=1 skip=20 count=4 2>/dev/null | od -An -tx1 | tr -d ' \n')))
[ "$w" -ge 200 ] && [ "$h" -ge 200 ] || { echo "'$picture' is only ${w}x${h}"; exit 1; }
echo "saved $picture (${w}x${h})"
for line in "^00_Start .*the version check let the game in" "^10_Title.*started" \
            "^20_Room .*lit it at the candle.*; 1 player in the room" "^30_Result .*saved a picture"; do
  grep -qE "$line" "$dir/summary.txt" || { echo "the summary has no line like '$line':"; cat "$dir/summary.txt"; exit 1; }
done
