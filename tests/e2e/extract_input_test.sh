#!/usr/bin/env bash
# korvel-extract's input as users give it: standard input as "-", a pipe, <(...) and a FIFO,
# a lossy copy near full scale, and recordings that fail under it: a damaged or cut FLAC, a
# WAV that shrinks while it is read, a disk that fails with EIO part of the way in, missing
# and junk files many at a time. A read that fails is exit 3 with the reason, after the files
# found before it are written.
source "$2/tests/e2e/programs_lib.sh"

FAILING_READS=$BUILD_DIR/tests/failing_reads.so
SLOW_READS=$BUILD_DIR/tests/slow_reads.so
[[ -f $FAILING_READS && -f $SLOW_READS ]] || fail "the read shims are not built"
# A preloaded shim must come first, also in a sanitized build.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

status=0
extract() { status=0; "$EXTRACT" "$@" > out.txt 2> err.txt || status=$?; }
expect_status() { [[ $status == "$1" ]] || fail "$2: exit status $status, not $1 ($(cat out.txt err.txt))"; }
# The file NAME written anywhere under DIR (one recording may get a folder of its own).
written() { find "$1" -name "$2" -type f 2>/dev/null | head -n 1; }
# expect_files DIR WHAT N: the first N files of the side are under DIR byte for byte.
expect_files() {
    local i path
    for ((i = 0; i < $3; i++)); do
        path=$(written "$1" "${names[$i]}")
        [[ -n $path ]] || fail "$2: ${names[$i]} was not written ($(find "$1" -type f | tr '\n' ' '))"
        cmp -s "${tapes[$i]}" "$path" || fail "$2: ${names[$i]} differs from its image"
    done
}

make_lvt alpha.lvt D0 ALPHA 4000 41FF 4000
make_lvt beta.lvt D0 BETA 5000 51FF 5000
make_lvt gamma.lvt D0 GAMMA 6000 61FF 6000
tapes=(alpha.lvt beta.lvt gamma.lvt)
names=(01-ALPHA.lvt 02-BETA.lvt 03-GAMMA.lvt)
"$SIGNAL" "${tapes[@]}" side.wav --format wav --bits 16 --stereo same --rate 48000 >/dev/null
"$SIGNAL" "${tapes[@]}" side.aiff --format aiff --bits 24 >/dev/null
"$SIGNAL" "${tapes[@]}" side.flac --format flac --bits 16 >/dev/null

# Streams: read once from front to back, whatever the format's header says of the length.
rm -rf o && extract -o o - < side.wav
expect_status 0 "standard input redirected from a file"
expect_files o "- < side.wav" 3
for how in "cat side.wav | -" "cat side.aiff | -" "<(cat side.wav)" "fifo"; do
    rm -rf o fifo
    case $how in
    "cat side.wav | -") status=0; cat side.wav | "$EXTRACT" -o o - > out.txt 2> err.txt || status=$? ;;
    "cat side.aiff | -") status=0; cat side.aiff | "$EXTRACT" -o o - > out.txt 2> err.txt || status=$? ;;
    "<(cat side.wav)") extract -o o <(cat side.wav) ;;
    fifo) mkfifo fifo; cat side.wav > fifo & extract -o o fifo; wait ;;
    esac
    expect_status 0 "$how"
    expect_files o "$how" 3
done
pass "standard input, a pipe, <(...) and a FIFO read whole"

# FLAC cannot be read from a pipe: the message says so and what to do.
status=0; cat side.flac | "$EXTRACT" --list - > out.txt 2> err.txt || status=$?
expect_status 3 "FLAC through a pipe"
grep -q "FLAC" err.txt && grep -q "stream" err.txt || fail "FLAC through a pipe: no clear message: $(cat err.txt)"
# Decoded into the pipe first, it reads.
rm -rf o && status=0; flac -dcs side.flac | "$EXTRACT" -o o - > out.txt 2> err.txt || status=$?
expect_status 0 "flac -dc into a pipe"
expect_files o "flac -dc into a pipe" 3
pass "FLAC from a pipe is refused with a clear message; decoded into it, it reads"

# Lossy copies at full scale: the codec's overshoot is clipped, not wrapped to the other sign;
# from a file and through a pipe.
command -v ffmpeg >/dev/null || fail "ffmpeg is not installed"
ffmpeg -loglevel error -y -i side.wav -c:a libvorbis -q:a 6 side.ogg
ffmpeg -loglevel error -y -i side.wav -c:a libopus -b:a 128k side.opus
ffmpeg -loglevel error -y -i side.wav -c:a libmp3lame -b:a 192k side.mp3
for file in side.ogg side.opus side.mp3; do
    rm -rf o && extract -o o "$file"
    expect_status 0 "$file at full scale"
    expect_files o "$file at full scale" 3
    [[ $file == *.mp3 ]] && continue
    rm -rf o && status=0; cat "$file" | "$EXTRACT" -o o - > out.txt 2> err.txt || status=$?
    expect_status 0 "$file at full scale through a pipe"
    expect_files o "$file through a pipe" 3
done
pass "Vorbis, Opus and MP3 copies at full scale read whole from a file, Vorbis and Opus through a pipe"

# MP3 through a pipe is refused before libsndfile looks at it (its MP3 reader reads outside its
# buffer there); decoded into the pipe, it reads.
rm -rf o && status=0; cat side.mp3 | "$EXTRACT" -o o - > out.txt 2> err.txt || status=$?
expect_status 3 "MP3 through a pipe"
grep -q "MP3 cannot be read from a stream" err.txt || fail "MP3 through a pipe: $(cat err.txt)"
rm -rf o && status=0
ffmpeg -loglevel error -i side.mp3 -f wav - | "$EXTRACT" -o o - > out.txt 2> err.txt || status=$?
expect_status 0 "MP3 decoded into a pipe"
expect_files o "MP3 decoded into a pipe" 3
pass "MP3 through a pipe is refused with a clear message; decoded into it, it reads"

# Damaged a good way in: libsndfile stops short of the frames the header declares.
size=$(stat -c %s side.flac)
cp side.flac damaged.flac
dd if=/dev/zero of=damaged.flac bs=1 seek=$((size * 8 / 10)) count=4096 conv=notrunc status=none
head -c 100 side.flac > cut.flac
for case in damaged.flac:2 cut.flac:0; do
    file=${case%:*} whole=${case#*:}
    rm -rf o && extract -o o "$file"
    expect_status 3 "$file"
    grep -q "$file: ошибка чтения" err.txt || fail "$file: no read error on standard error: $(cat err.txt)"
    expect_files o "$file" "$whole"
    if [[ $file == damaged.flac ]]; then
        grep -q "Ошибка чтения записи" out.txt || fail "the report of $file tells no read error: $(cat out.txt)"
    fi
done
pass "a damaged FLAC and one cut to 100 bytes are read errors; the files before the damage are kept"

# A WAV that shrinks while it is read, on a slow medium so that the cut comes in the middle.
cp side.wav shrinking.wav
rm -rf o
LD_PRELOAD=$SLOW_READS SLOW_READS_MS=20 "$EXTRACT" -o o shrinking.wav > out.txt 2> err.txt &
pid=$!
for ((i = 0; i < 200; i++)); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -q shrinking.wav && break
    sleep 0.02
done
sleep 0.3
truncate -s $(($(stat -c %s side.wav) * 6 / 10)) shrinking.wav
status=0; wait "$pid" || status=$?
expect_status 3 "a WAV that shrinks while it is read"
grep -q "the recording ends after [0-9]* of its [0-9]* frames" out.txt || fail "the shrunk WAV's reason: $(cat out.txt)"
expect_files o "the shrunk WAV" 1
pass "a WAV that shrinks while it is read is a read error, the files before the cut kept"

# A disk that fails with EIO three quarters of the way in.
rm -rf o
status=0
FAILING_READS_AFTER=$(($(stat -c %s side.wav) * 3 / 4)) LD_PRELOAD=$FAILING_READS \
    "$EXTRACT" -o o side.wav > out.txt 2> err.txt || status=$?
expect_status 3 "reads failing with EIO"
grep -q "side.wav: ошибка чтения" err.txt || fail "EIO: no read error on standard error: $(cat err.txt)"
grep -q "Input/output error" out.txt || fail "EIO: the report does not say why: $(cat out.txt)"
expect_files o "EIO" 2
pass "a read that fails with EIO is exit 3 with its reason, the files before it kept"

# Many at once: each failure gets its own reason, whatever the other jobs do.
echo "not audio at all" > junk.wav
args=()
for i in 1 2 3 4 5 6 7 8; do args+=("missing$i.wav" junk.wav); done
extract --list -j 8 "${args[@]}"
expect_status 3 "missing and junk files"
[[ $(grep -c "missing[0-9].wav: .*No such file or directory" err.txt) == 8 ]] ||
    fail "a missing file without its reason: $(cat err.txt)"
[[ $(grep -c "junk.wav: .*Format not recognised" err.txt) == 8 ]] ||
    fail "a junk file without its reason: $(cat err.txt)"
pass "under -j 8, missing and junk files each get their true reason"
