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
