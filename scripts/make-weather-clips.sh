#!/usr/bin/env bash
# Makes the three weather background clips in assets/video/ from generated night skies:
#   weather0.mp4  clear: a dusk gradient with twinkling stars and a soft moon glow
#   weather1.mp4  cloudy: grey cloud banks drifting across a dim sky
#   weather2.mp4  rainy: a dark sky with slanted rain streaks
# Every clip loops without a seam: each motion completes whole cycles in the clip's length.
# Usage: scripts/make-weather-clips.sh [output folder]   (needs ffmpeg with libx264)
set -euo pipefail

OUT="${1:-$(cd "$(dirname "$0")/.." && pwd)/assets/video}"
W=270
H=480
FPS=24
SECONDS_LONG=4
mkdir -p "$OUT"

# Hash of a cell -> [0,1): the usual sine hash; deterministic, so the clips are reproducible.
HASH='(sin(%s*12.9898+%s*78.233)*43758.5453)'
hash() { printf "mod(abs($HASH),1)" "$1" "$2"; }

render() {  # name, r, g, b expressions over X, Y, T, W, H; [crf]
  local name="$1" r="$2" g="$3" b="$4" crf="${5:-24}"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=black:s=${W}x${H}:r=${FPS}:d=${SECONDS_LONG},format=gbrp" \
    -vf "geq=r='${r}':g='${g}':b='${b}',format=yuv420p" \
    -c:v libx264 -preset slow -crf "$crf" -tune grain -g "$FPS" \
    -pix_fmt yuv420p -movflags +faststart -an "$OUT/$name"
  echo "$OUT/$name: $(stat -c %s "$OUT/$name") bytes"
}

PERIOD="$SECONDS_LONG"
# --- clear: dusk gradient, moon glow upper right, stars in 2x2 cells twinkling -------------
V='(Y/H)'                                            # 0 at the top, 1 at the horizon
STAR_CELL="$(hash 'floor(X/2)' 'floor(Y/2)')"
STAR="gt($STAR_CELL,0.9965)*(1-$V)*(0.55+0.45*sin(2*PI*T/$PERIOD*(1+mod(floor($STAR_CELL*1000),3))+X))"
MOON="exp(-(pow(X-W*0.74,2)+pow(Y-H*0.18,2))/(2*pow(W*0.09,2)))"
DISC="lt(hypot(X-W*0.74,Y-H*0.18),W*0.035)*gt(hypot(X-W*0.74-W*0.018,Y-H*0.18+W*0.008),W*0.032)"
render weather0.mp4 \
  "clip(10+70*pow($V,2.2)+150*pow($V,6)+190*$STAR+60*$MOON+200*$DISC,0,255)" \
  "clip(14+40*pow($V,2.2)+60*pow($V,6)+190*$STAR+60*$MOON+190*$DISC,0,255)" \
  "clip(42+70*pow($V,1.4)-30*pow($V,6)+210*$STAR+55*$MOON+150*$DISC,0,255)"

# --- cloudy: soft layered cloud under a hidden moon; every layer drifts the same way, the
# wide ones faster, each moving a whole number of pattern widths per clip -------------------
PH="(2*PI*T/$PERIOD)"
U="(2*PI*X/W)"
V='(Y/H)'
B1="sin(Y/47+1.4*sin($U+$PH)+0.8*sin($U*2+$PH+Y/90))"
B2="sin(Y/19+1.1*sin($U*3+$PH+Y/60))*sin($U+Y/70+$PH)*0.5"
B3="sin(Y/7+0.9*sin($U*5+$PH))*0.15"
CLOUD="pow(clip(($B1+$B2+$B3)*0.45+0.5,0,1),1.8)"
GLOW="exp(-(pow(X-W*0.3,2)+pow(Y-H*0.2,2))/(2*pow(W*0.22,2)))"
render weather1.mp4 \
  "clip(16+18*$V+30*$GLOW+(70+40*$GLOW-20*$V)*$CLOUD,0,255)" \
  "clip(19+18*$V+32*$GLOW+(72+40*$GLOW-20*$V)*$CLOUD,0,255)" \
  "clip(30+16*$V+38*$GLOW+(78+42*$GLOW-18*$V)*$CLOUD,0,255)"

# --- rainy: slanted streaks, each column falling a whole number of its periods per clip ------
XS='(X+Y*0.18)'                                       # slant to the right as drops fall
COLUMN="floor($XS/3)"
HC="$(hash "$COLUMN" 1.7)"
LEN="(120+floor($HC*4)*20)"                            # drop spacing in this column
CYCLES="(16+floor($HC*8))"                             # whole periods fallen per clip
FALL="mod(Y-T*$LEN*$CYCLES/$PERIOD+$HC*997,$LEN)"
DROP="gt($HC,0.68)*lt(mod($XS,3),1.2)*lt($FALL,26)*(0.25+0.75*$FALL/26)"
GLOOM="(1-0.35*(Y/H))"
HAZE="pow(Y/H,3)*(0.8+0.2*sin(2*PI*X/W+2*PI*T/$PERIOD))"
render weather2.mp4 \
  "clip(14*$GLOOM+10+30*$HAZE+95*$DROP,0,255)" \
  "clip(18*$GLOOM+12+28*$HAZE+105*$DROP,0,255)" \
  "clip(28*$GLOOM+14+22*$HAZE+120*$DROP,0,255)" 27
