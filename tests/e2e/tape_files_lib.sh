# Tape images and their recordings for the end-to-end tests (sourced after `fail` and
# `WORK` are set): LVT images of our own making, recordings of them made by castool and
# sox, and the header summary and checksum the program should show for an image.

# An LVT image: make_lvt FILE TYPE NAME START END RUN, hexadecimal numbers; the data is a
# fixed pattern of END - START + 1 bytes.
make_lvt() {
    perl -e '
        my ($type, $name, $s, $e, $r) = (hex $ARGV[0], $ARGV[1], hex $ARGV[2], hex $ARGV[3], hex $ARGV[4]);
        print "LVOV/2.0/", pack("C", $type), pack("a6", $name), pack("v3", $s, $e, $r);
        print pack("C*", map { ($_ * 37 + 11) & 255 } $s .. $e);
    ' "$2" "$3" "$4" "$5" "$6" > "$1"
}
# A BASIC image the machine could have saved: make_basic_lvt FILE writes one line (10 PRINT
# "HI") at 1723h, its link to the next line's address (172Eh), the zero link, the 7 pad zeros.
make_basic_lvt() {
    perl -e 'print "LVOV/2.0/", pack("C", 0xD3), pack("a6", "BAS"),
             pack("v", 0x172E), pack("v", 10), "\x95 \"HI\"\0", pack("v", 0), "\0" x 7' > "$1"
}
# Whether a side of own.lvt and basic.lvt came back: side_result DIR STATUS ALLOWED... writes
# DIR.result, "ok" or why not (the exit status one of ALLOWED, both files byte for byte in
# DIR/out/side and no other LVT file there).
side_result() {
    local dir=$1 status=$2 why="exit status $2"
    shift 2
    for allowed; do [[ $status == "$allowed" ]] && why=""; done
    [[ -z $why ]] && ! cmp -s own.lvt "$dir/out/side/01-OWN01.lvt" && why="01-OWN01.lvt differs"
    [[ -z $why ]] && ! cmp -s basic.lvt "$dir/out/side/02-BAS.lvt" && why="02-BAS.lvt differs"
    [[ -z $why && $(ls "$dir/out/side" | grep -c "\.lvt$") != 2 ]] && why="files: $(ls "$dir/out/side" | tr '\n' ' ')"
    if [[ -n $why ]]; then echo "$why; report: $(cat "$dir/report.txt")" > "$dir.result"
    else echo ok > "$dir.result"; fi
}
# The recording of an LVT image as an 8-bit unsigned mono WAV file: record LVT WAV.
record() {
    command -v castool >/dev/null || fail "castool (mame-tools) is not installed"
    command -v sox >/dev/null || fail "sox is not installed"
    castool convert lviv "$1" "$WORK/castool.wav" >/dev/null
    sox -D "$WORK/castool.wav" -b 8 -e unsigned-integer -c 1 "$2" 2>/dev/null
    rm -f "$WORK/castool.wav"
}
# The header summary of an LVT image, as type letter and three addresses.
lvt_summary() {
    perl -e '
        local $/; open my $f, "<:raw", $ARGV[0] or die; my $b = <$f>;
        my ($type, $s, $e, $r) = (unpack("C", substr($b, 9, 1)), unpack("v3", substr($b, 16, 6)));
        my $letter = $type == 0xD0 ? "B" : $type == 0xD3 ? "C" : "?";
        printf "%s:%04X,%04X,%04X\n", $letter, $s, $e, $r;
    ' "$1"
}
# The sum of the data bytes (offset 22 on) in hexadecimal, four or six digits.
lvt_checksum() {
    perl -e '
        local $/; open my $f, "<:raw", $ARGV[0] or die; my $b = <$f>;
        my $sum = 0; $sum += $_ for unpack("C*", substr($b, 22));
        if ($sum >= 0x10000) { printf "%02X%04X\n", $sum >> 16, $sum & 0xFFFF } else { printf "%04X\n", $sum }
    ' "$1"
}
