# Conditions put on a finished 16-bit mono side with sox, perl and ffmpeg, for the end-to-end
# tests and bench/front_end_conditions.sh (sourced): hum, steps of the middle, clicks, a
# quiet capture and lossy copies. PEAK is the side's peak in full scale (1.0); levels are
# given against it. Every function writes OUT from IN and leaves IN as it was.

# add_hum IN OUT PEAK LEVEL HZ...: sines of the given frequencies, each with peak LEVEL * PEAK.
add_hum() {
    local in=$1 out=$2 peak=$3 level=$4
    shift 4
    local rate duration each mixed=(-v 1 "$in") k=0
    rate=$(soxi -r "$in")
    duration=$(soxi -D "$in")
    each=$(perl -e "printf '%.6f', $peak * $level")
    for hz; do
        sox -n -r "$rate" -b 16 -c 1 "$out.tone$k.wav" synth "$duration" sine "$hz" vol "$each" 2>/dev/null
        mixed+=(-v 1 "$out.tone$k.wav")
        k=$((k + 1))
    done
    sox -D -m "${mixed[@]}" -b 16 "$out" 2>/dev/null
    rm -f "$out".tone*.wav
}
# add_dc_steps IN OUT PEAK LEVEL: the middle steps by LEVEL times the side's swing peak to peak
# (2 * PEAK), up and back every 2.5 s.
add_dc_steps() {
    local in=$1 out=$2 peak=$3 level=$4 rate duration step
    rate=$(soxi -r "$in")
    duration=$(soxi -D "$in")
    step=$(perl -e "printf '%.6f', $peak * $level")
    sox -n -r "$rate" -b 16 -c 1 "$out.steps.wav" synth "$duration" square 0.2 vol "$step" 2>/dev/null
    sox -D -m -v 1 "$in" -v 1 "$out.steps.wav" -b 16 "$out" 2>/dev/null
    rm -f "$out.steps.wav"
}
# add_clicks IN OUT PEAK LEVEL PER_SECOND: clicks three samples long of LEVEL * PEAK either
# way, at places drawn from a fixed seed.
add_clicks() {
    local in=$1 out=$2 peak=$3 level=$4 per_second=$5 rate
    rate=$(soxi -r "$in")
    sox "$in" -t s16 -L "$out.raw"
    perl -e '
        my ($size, $per_second, $rate) = @ARGV;
        local $/; my @s = unpack("s<*", <STDIN>);
        srand(7);
        for (1 .. int(@s / $rate * $per_second)) {
            my $at = int(rand(@s - 4)); my $sign = rand() < 0.5 ? -1 : 1;
            for my $k (0 .. 2) {
                my $v = $s[$at + $k] + $sign * $size;
                $s[$at + $k] = int($v > 32767 ? 32767 : $v < -32768 ? -32768 : $v);
            }
        }
        print pack("s<*", @s);
    ' "$(perl -e "print 32767 * $peak * $level")" "$per_second" "$rate" < "$out.raw" > "$out.clicked.raw"
    sox -t s16 -L -r "$rate" -c 1 "$out.clicked.raw" "$out"
    rm -f "$out.raw" "$out.clicked.raw"
}
# scale_to_steps IN OUT PEAK STEPS: the side scaled to a peak of STEPS steps of 16 bits.
scale_to_steps() {
    sox -D "$1" -b 16 "$2" vol "$(perl -e "printf '%.9f', $4 / ($3 * 32767)")" 2>/dev/null
}
# lossy_copy IN OUT FFMPEG-OPTIONS...: the side encoded by ffmpeg; OUT's extension names the
# container (.ogg, .opus), which libsndfile reads as it is.
lossy_copy() {
    local in=$1 out=$2
    shift 2
    ffmpeg -loglevel error -y -i "$in" "$@" "$out"
}
# unflagged_bytes LVT OUT JSON INDEX: the offsets of the bytes of OUT that differ from LVT and
# that the JSON report's file INDEX (from 0) does not call doubtful or a framing error; "short"
# when OUT is shorter. Prints nothing when every wrong byte is flagged.
unflagged_bytes() {
    perl -MJSON::PP -e '
        my ($lvt, $out, $json, $index) = @ARGV;
        sub slurp { local $/; open my $f, "<:raw", $_[0] or return ""; <$f> }
        my ($want, $got) = (slurp($lvt), slurp($out));
        my $file = decode_json(slurp($json))->{recordings}[0]{files}[$index];
        my %flagged = map { $_ => 1 } @{$file->{doubtful}}, @{$file->{framing_errors}};
        my @wrong = grep { substr($want, $_, 1) ne substr($got, $_, 1) && !$flagged{$_} }
                    0 .. (length($want) < length($got) ? length($want) : length($got)) - 1;
        push @wrong, "short" if length($got) < length($want);
        print "@wrong";
    ' "$@"
}
