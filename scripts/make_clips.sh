#!/usr/bin/env bash
# Makes the sound board's clips under assets/clips/ with espeak-ng and sox.
# Not run by the build: the clips are committed, so building needs neither tool.
#
# Each sound button says its own word, with a short noise of its own after it;
# each voice effect records the word in a voice of its own (the pitch of the
# effect is applied on top when the clip plays). Every clip is cut or padded to
# one second and brought to the same loudness (RMS), with peaks kept below full
# scale. Usage: scripts/make_clips.sh [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/assets/clips}"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rate=22050
length=1.0         # seconds per clip
target_rms_db=-16  # loudness every clip is brought to

# Words by button code, and the noise that follows each (the arguments of sox's synth effect).
words=("Hello!" "Boing!" "Wheee!" "Squish!" "Brrrr!")
noises=(
  "synth 0.25 sine 880 fade 0 0.25 0.2"                       # a bright ding after the greeting
  "synth 0.35 sine 200-900 fade 0 0.35 0.1"                   # a spring going up
  "synth 0.35 sine 1200-300 tremolo 12 60 fade 0 0.35 0.1"    # a whistle spinning down
  "synth 0.3 brownnoise lowpass 400 fade 0.02 0.3 0.15"       # a soft squelch
  "synth 0.35 square 90 tremolo 25 90 fade 0 0.35 0.1"        # a shiver
)
# espeak-ng voices by voice effect code (0 normal, 1 to 4 the other effects).
voices=("en-us+m3" "en-us+f3" "en-us+f5" "en-us+m7" "en-us+croak")
speeds=(150 165 175 135 125)

# Gain in dB that brings a file's RMS level to the target.
gain_for() {
  local rms_db
  rms_db=$(sox "$1" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
  awk -v r="$rms_db" -v t="$target_rms_db" 'BEGIN { printf "%.2f", t - r }'
}

make_clip() {  # word noise voice speed outfile
  local word="$1" noise="$2" voice="$3" speed="$4" file="$5"
  espeak-ng -v "$voice" -s "$speed" -w "$tmp/voice.wav" "$word"
  sox "$tmp/voice.wav" -r "$rate" -c 1 "$tmp/speech.wav" silence 1 0.01 1% reverse silence 1 0.01 1% reverse
  sox -n -r "$rate" -c 1 "$tmp/noise.wav" $noise vol 0.5
  sox "$tmp/speech.wav" "$tmp/noise.wav" "$tmp/joined.wav"
  # One second: cut longer takes with a short fade, pad shorter ones with silence.
  sox "$tmp/joined.wav" "$tmp/second.wav" fade 0.005 "$length" 0.08 pad 0 "$length" trim 0 "$length"
  local gain
  gain=$(gain_for "$tmp/second.wav")
  # The limiter in gain -l keeps the louder takes from clipping.
  sox "$tmp/second.wav" -C 3 "$file" gain -l "$gain"
}

for b in 0 1 2 3 4; do
  for e in 0 1 2 3 4; do
    make_clip "${words[$b]}" "${noises[$b]}" "${voices[$e]}" "${speeds[$e]}" "$out/button${b}_effect${e}.ogg"
  done
done

# The extra sound control: a three-note chime, no words.
sox -n -r "$rate" -c 1 "$tmp/n1.wav" synth 0.3 pluck C5 fade 0 0.3 0.2
sox -n -r "$rate" -c 1 "$tmp/n2.wav" synth 0.3 pluck E5 fade 0 0.3 0.2
sox -n -r "$rate" -c 1 "$tmp/n3.wav" synth 0.4 pluck G5 fade 0 0.4 0.3
sox "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" "$tmp/chime.wav" pad 0 "$length" trim 0 "$length"
sox "$tmp/chime.wav" -C 3 "$out/chime.ogg" gain -l "$(gain_for "$tmp/chime.wav")"

for f in "$out"/*.ogg; do
  printf '%s %s RMS %s dB\n' "$(basename "$f")" "$(soxi -D "$f")" \
    "$(sox "$f" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')"
done
