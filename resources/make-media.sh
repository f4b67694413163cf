#!/usr/bin/env bash
# Makes the two committed media files. Not part of the build: run it by hand
# when they need to change (needs gstreamer1.0-plugins-good and imagemagick).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The speaker test: three rising tones, two seconds, mono MP3.
for f in 523 659 784; do
  gst-launch-1.0 -q audiotestsrc wave=sine freq=$f volume=0.5 num-buffers=28 samplesperbuffer=1024 \
    ! audio/x-raw,rate=44100,channels=1 ! wavenc ! filesink location="$tmp/tone$f.wav"
done
gst-launch-1.0 -q concat name=c ! audioconvert ! lamemp3enc target=bitrate bitrate=64 ! id3v2mux \
  ! filesink location="$here/checkAudioOut.mp3" \
  filesrc location="$tmp/tone523.wav" ! wavparse ! c. \
  filesrc location="$tmp/tone659.wav" ! wavparse ! c. \
  filesrc location="$tmp/tone784.wav" ! wavparse ! c.

# The title bar's refresh animation: a circular arrow turning once, 12 frames.
frames=()
for i in $(seq 0 11); do
  angle=$((i * 30))
  convert -size 48x48 xc:none -stroke '#3A5EAA' -strokewidth 5 -fill none \
    -draw "translate 24,24 rotate $angle arc -15,-15 15,15 30,300" \
    -fill '#3A5EAA' -stroke none -draw "translate 24,24 rotate $angle polygon 9,4 19,4 14,14" \
    "$tmp/f$i.png"
  frames+=("$tmp/f$i.png")
done
convert -delay 6 -dispose background "${frames[@]}" -loop 0 "$here/update.gif"
