#!/usr/bin/env bash
# Writes the seed corpus of the extraction fuzzer into fuzz/extract_seeds (see extract_run.h
# for the input form): run-length coded sides of one and two tape files, mono and stereo, in
# every channel mode, and an audio file as it lies on disk.
set -euo pipefail
mkdir -p "$(dirname "$0")/extract_seeds"
cd "$(dirname "$0")/extract_seeds"
perl -e '
    # One run of $n samples (1 to 128 a byte) of level $high, as run-length bytes.
    sub run { my ($high, $n) = @_; my $s = "";
              while ($n > 0) { my $k = $n > 128 ? 128 : $n; $s .= chr(($high ? 0x80 : 0) | ($k - 1)); $n -= $k } $s }
    sub half_pair { my $n = shift; run(1, $n) . run(0, $n) }
    # A short half of $S samples: 3 is a tape at 11 kHz, read by half periods; from 6 on the
    # bytes are read from the smoothed samples.
    our $S = 3;
    sub pilot { half_pair($S) x $_[0] }
    sub bit  { $_[0] ? half_pair($S) x 2 : half_pair(2 * $S) }
    sub byte { my $v = shift; my $s = half_pair(2 * $S); $s .= bit(($v >> $_) & 1) for 0 .. 7; $s . bit(1) . bit(1) }
    sub tape {
        my ($type, $name, @body) = @_;
        my $s = pilot(300);
        $s .= byte($type) x 10;
        $s .= byte(ord $_) for split //, $name;
        $s .= run(1, 400) . pilot(300);
        $s .= byte($_) for @body;
        $s . run(0, 200);
    }
    my $binary = tape(0xD0, "FUZZ01", 0x00, 0x01, 0x03, 0x01, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78);
    my $basic = tape(0xD3, "BAS\0\0\0", 0x08, 0x01, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00, (0) x 7);
    sub put { my ($file, $bytes) = @_; open my $f, ">:raw", $file or die; print $f $bytes }
    put("binary.bin", "\x01" . $binary);
    put("side_mono_inverse.bin", "\x09" . $binary . $basic);
    put("side_stereo_best.bin", "\x11" . $binary . $basic);
    put("side_stereo_left.bin", "\x13" . $basic);
    put("side_stereo_right.bin", "\x15" . $basic);
    put("side_stereo_mix.bin", "\x17" . $binary);
    put("cut.bin", "\x01" . substr($binary, 0, length($binary) - 300));
    # The same binary tape as an 8-bit WAV file on disk, header and all.
    my $samples = "";
    for my $c (split //, $binary) { my $b = ord $c; $samples .= chr($b & 0x80 ? 0xF0 : 0x10) x (($b & 0x7F) + 1) }
    my $wav = "RIFF" . pack("V", 36 + length $samples) . "WAVEfmt " . pack("VvvVVvv", 16, 1, 1, 11025, 11025, 1, 8)
            . "data" . pack("V", length $samples) . $samples;
    put("wav_file.bin", "\x00" . $wav);
    put("not_audio.bin", "\x00RIFF\x10\x00\x00\x00WAVEjunk");
    # Slower tapes, whose bytes are read from the samples: one file, and a stereo side.
    $S = 7;
    my $wide = tape(0xD0, "WIDE01", 0x00, 0x01, 0x02, 0x01, 0x00, 0x01, 0xA5, 0x5A, 0xFF);
    put("wide_binary.bin", "\x01" . $wide);
    put("wide_side_stereo_best.bin", "\x11" . $wide . tape(0xD3, "BAS\0\0\0", 0x08, 0x01, 0x0A, 0x00, 0x95, 0x00, 0x00, 0x00, (0) x 7));
    put("wide_cut.bin", "\x01" . substr($wide, 0, length($wide) - 500));
'
