#!/usr/bin/env bash
# A lossy copy of a recording, as people share them: the recording through a lossy codec
# with ffmpeg and back to something korvel-extract reads. Vorbis and Opus stay in their Ogg
# files (libsndfile reads both); MP3 and AAC are decoded back to a 16-bit WAV file at the
# codec's rate. Mono stays mono, stereo stereo.
#
#   tools/lossy_copy.sh CODEC SETTING IN OUT
#     vorbis Q      Ogg Vorbis at quality Q (-1 to 10; 0 is what files are shared at)
#     opus KBPS     Ogg Opus at KBPS kbit/s (at 48 kHz, as Opus always is)
#     mp3 KBPS      MP3 at KBPS kbit/s, decoded to WAV
#     aac KBPS      AAC at KBPS kbit/s (in an M4A file), decoded to WAV
# Exit status: 0 written, 2 bad arguments, 1 ffmpeg failed (its messages on stderr).
set -euo pipefail
usage() { sed -n '7,11p' "$0" | sed 's/^# *//' >&2; exit 2; }
[[ $# == 4 ]] || usage
codec=$1 setting=$2 in=$3 out=$4
[[ -f $in ]] || { echo "lossy_copy: no recording $in" >&2; exit 2; }
[[ $setting =~ ^-?[0-9]+([.][0-9]+)?$ ]] || usage
command -v ffmpeg >/dev/null || { echo "lossy_copy: ffmpeg is not installed" >&2; exit 1; }
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
case $codec in
    vorbis) "${ff[@]}" -i "$in" -c:a libvorbis -q:a "$setting" -f ogg "$out" ;;
    opus) "${ff[@]}" -i "$in" -c:a libopus -b:a "${setting}k" -f ogg "$out" ;;
    mp3 | aac)
        tmp=$(mktemp -d "${TMPDIR:-/tmp}/lossy-copy.XXXXXX")
        trap 'rm -rf "$tmp"' EXIT
        if [[ $codec == mp3 ]]; then
            "${ff[@]}" -i "$in" -c:a libmp3lame -b:a "${setting}k" "$tmp/copy.mp3"
            coded=$tmp/copy.mp3
        else
            "${ff[@]}" -i "$in" -c:a aac -b:a "${setting}k" "$tmp/copy.m4a"
            coded=$tmp/copy.m4a
        fi
        "${ff[@]}" -i "$coded" -c:a pcm_s16le -f wav "$out"
        ;;
    *) usage ;;
esac
