#!/usr/bin/env bash
# Writes the small seed corpus of the fuzzer into fuzz/seeds (see fuzz_run.h for the input
# form): run-length coded tape files, plain and inverted, one with a cancel in it, and raw
# sample bytes short and padded.
set -euo pipefail
cd "$(dirname "$0")/seeds"
perl -e '
    # One run of $n samples (1 to 128 a byte) of level $high, as run-length bytes.
    sub run { my ($high, $n) = @_; my $s = "";
              while ($n > 0) { my $k = $n > 128 ? 128 : $n; $s .= chr(($high ? 0x80 : 0) | ($k - 1)); $n -= $k } $s }
    sub short_period { run(1, 15) . run(0, 15) }
    sub long_period  { run(1, 30) . run(0, 30) }
    sub bit  { $_[0] ? short_period() . short_period() : long_period() }
    sub byte { my $v = shift; my $s = long_period(); $s .= bit(($v >> $_) & 1) for 0 .. 7; $s . bit(1) . bit(1) }
    sub tape {
        my ($name, @words_and_data) = @_;
        my $s = short_period() x 300;
        $s .= byte(0xD0) x 10;
        $s .= byte(ord $_) for split //, $name;
        $s .= run(1, 400) . short_period() x 300;
        $s .= byte($_) for @words_and_data;
        $s . run(0, 100);
    }
    my $tape = tape("FUZZ01", 0x00, 0x01, 0x03, 0x01, 0x00, 0x01, 0x12, 0x34, 0x56, 0x78);
    (my $inverted = $tape) =~ tr/\x00-\xff/\x80-\xff\x00-\x7f/;
    sub put { my ($file, $bytes) = @_; open my $f, ">:raw", $file or die; print $f $bytes }
    put("tape.bin", "\x02\x00\x00" . $tape);
    put("tape_inverse.bin", "\x03\x00\x00" . $inverted);
    put("tape_cancel.bin", "\x02\x95\x01" . $tape);
    put("tape_refill_fails.bin", "\x0A\x00\x00" . $tape);
    put("tape_data_write_fails.bin", "\x62\x00\x00" . $tape);
    srand 866;
    put("raw_short.bin", "\x00\x00\x00" . join "", map { chr int rand 256 } 1 .. 64);
    put("raw_padded.bin", "\x04\x00\x00" . join "", map { chr(rand() < 0.5 ? 0x10 : 0xF0) } 1 .. 512);
'
