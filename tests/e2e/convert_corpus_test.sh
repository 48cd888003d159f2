#!/usr/bin/env bash
# korvel-convert on castool recordings of the real tape images beside the project: every binary
# file comes back byte for byte; the BASIC file gives its header bytes and the summary of the
# program text read as addresses. Without the images the test says so and exits 77, which
# CTest lists as skipped. KORVEL_CORPUS_DIR names another place for them.
source "$(dirname "$0")/convert_lib.sh"
CORPUS=${KORVEL_CORPUS_DIR:-$CORPUS}

shopt -s nullglob
tapes=("$CORPUS"/*.lvt)
if ((${#tapes[@]} == 0)); then
    echo "SKIP: no LVT images at $CORPUS: the real tape images are not converted"
    exit 77
fi

binaries=0
for tape in "${tapes[@]}"; do
    type=$(perl -e 'open my $f, "<:raw", $ARGV[0] or die; read $f, my $b, 10; printf "%02X", ord substr($b, 9, 1)' "$tape")
    name=$(perl -e 'open my $f, "<:raw", $ARGV[0] or die; read $f, my $b, 16; ($b = substr($b, 10)) =~ s/\0.*//s; print $b' "$tape")
    record "$tape" SOUND.WAV
    convert SOUND.WAV OUT.LVT
    expect_status 0 "$tape"
    expect_line "Читается:      $name"
    if [[ $type == D0 ]]; then
        cmp -s "$tape" OUT.LVT || fail "$tape does not come back byte for byte"
        expect_line "Информация:    $(lvt_summary "$tape")"
        expect_line "KC:            $(lvt_checksum "$tape")"
        binaries=$((binaries + 1))
        pass "$(basename "$tape"): exit 0, the image byte for byte, its summary and checksum"
    elif [[ $(basename "$tape") == bstect.lvt ]]; then
        # Its first six program bytes read as start 173C, end 000A and run 208E: the end lies
        # below the start, so the file is its 22 header bytes, the image's own first 22.
        expect_line "Информация:    C:173C,000A,208E"
        expect_line "KC:            0000"
        cmp -s OUT.LVT <(head -c 22 "$tape") || fail "the BASIC file is not its 22 header bytes"
        pass "$(basename "$tape"): exit 0, the header bytes and the program text as addresses"
    fi
done
((binaries > 0)) || fail "no binary image among ${tapes[*]}"
