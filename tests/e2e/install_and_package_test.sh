#!/usr/bin/env bash
# Installing as a user does it: cmake --install into a private prefix, and the Debian package
# that CPack makes, unpacked with dpkg-deb. Each holds the programs for users, a manual page for
# each that renders without a warning, and no test program; the package declares a dependency
# for every library its programs load; the programs print the project's version and convert the
# bundled example recording from where they were installed.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[[ -n $version ]] || fail "the build's cache holds no project version"

# The installed tree under PREFIX: the programs, their pages, the example; then a run of each.
check_tree() {
    local prefix=$1 what=$2 program
    for program in korvel korvel-convert korvel-extract korvel-list; do
        [[ -x $prefix/bin/$program ]] || fail "$what: $program is not installed"
    done
    for program in "$prefix"/bin/*; do
        program=$(basename "$program")
        case $program in
        korvel | korvel-convert | korvel-extract | korvel-list) ;;
        *) fail "$what: $program is installed, but it is no program for users" ;;
        esac
        local page=$prefix/share/man/man1/$program.1
        [[ -f $page ]] || fail "$what: $program has no manual page"
        local warnings
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
            fail "$what: the page of $program does not render: $warnings"
        [[ -z $warnings ]] || fail "$what: the page of $program renders with warnings: $warnings"
    done

    for program in korvel-convert korvel-extract korvel-list; do
        [[ $("$prefix/bin/$program" --version) == "$program $version" ]] ||
            fail "$what: $program --version says '$("$prefix/bin/$program" --version)'"
    done
    local examples=$prefix/share/doc/korvel/examples status=0
    mkdir -p "$WORK/run" && rm -f "$WORK/run/OUT.LVT"
    (cd "$WORK/run" && "$prefix/bin/korvel-convert" "$examples/SOUND001.WAV" OUT.LVT >out.txt) ||
        status=$?
    [[ $status == 0 ]] || fail "$what: converting the example ended with status $status"
    cmp -s "$WORK/run/OUT.LVT" "$examples/DEMO.LVT" ||
        fail "$what: the example recording does not give DEMO.LVT"
}

cmake --install "$BUILD_DIR" --prefix "$WORK/prefix" >"$WORK/install.log" ||
    fail "cmake --install failed: $(cat "$WORK/install.log")"
check_tree "$WORK/prefix" "cmake --install"
pass "cmake --install: the programs and their pages, --version $version, the example converts"

cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$WORK/package" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$WORK/cpack.log")"
debs=("$WORK"/package/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
[[ $(dpkg-deb -f "$deb" Package) == korvel ]] || fail "the package is not named korvel"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
    fail "the package's version is $(dpkg-deb -f "$deb" Version), not $version"

dpkg-deb -x "$deb" "$WORK/root"
check_tree "$WORK/root/usr" "the package"

# Every library a program of the package names must come from a package that Depends names.
depends=" $(dpkg-deb -f "$deb" Depends | sed -E 's/\([^)]*\)//g; s/[,|]/ /g') "
for program in "$WORK"/root/usr/bin/*; do
    while read -r library; do
        path=$(ldd "$program" | awk -v lib="$library" '$1 == lib { print $3 }')
        [[ -n $path ]] || fail "$(basename "$program") needs $library, which is not found"
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null ||
            dpkg -S "/usr$path" 2>/dev/null) || fail "no package owns $path"
        owner=${owner%%:*}
        [[ $depends == *" $owner "* ]] ||
            fail "$(basename "$program") loads $library of $owner, which Depends lacks: $depends"
    done < <(readelf -d "$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
done
pass "the package: Depends covers every library its programs load; unpacked, they run"
