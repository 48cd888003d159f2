#!/usr/bin/env bash
# Makes sure the Debian packages that a step of the build needs are installed, and installs the
# missing ones where it can (as root, with apt-get). Where it cannot, it stops with one line that
# names them and the command that installs them. This is the one list of what the project needs:
# the Makefile and CI both call it.
#   scripts/ensure-packages.sh GROUP... [PACKAGE...]
# Groups:
#   build    what building and running the programs needs
#   test     what the tests and benchmarks need besides (the package test among them)
#   package  what making the Debian package needs besides
# Any other argument is taken as the name of one more package.
set -euo pipefail

packages_of() {
    case $1 in
    build) echo cmake make g++ pkg-config libncurses-dev libsndfile1-dev ;;
    test) echo libgtest-dev libbenchmark-dev tmux mame-tools sox flac ffmpeg chromium man-db "$(packages_of package)" ;;
    package) echo dpkg-dev file ;;
    *) echo "$1" ;;
    esac
}

wanted=()
for arg in "$@"; do
    read -ra names <<<"$(packages_of "$arg")"
    wanted+=("${names[@]}")
done
((${#wanted[@]})) || { echo "usage: $0 GROUP... [PACKAGE...]" >&2; exit 64; }

# A package counts when dpkg has it installed; names it does not know at all are missing too.
missing=()
if command -v dpkg-query >/dev/null; then
    # One line per package dpkg knows; "ii" is installed. It fails when it knows one not at all.
    installed=" $({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null ||
        true; } | awk '$1 == "ii" { printf "%s ", $2 }')"
    for pkg in "${wanted[@]}"; do
        [[ $installed == *" $pkg "* ]] || missing+=("$pkg")
    done
else
    missing=("${wanted[@]}")
fi
((${#missing[@]})) || exit 0

install_line="apt-get install -y ${missing[*]}"
if [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null && command -v dpkg-query >/dev/null; then
    echo "Installing missing packages: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    if apt-get update -qq >&2 && apt-get install -y -qq "${missing[@]}" >&2; then
        exit 0
    fi
    echo "Could not install ${missing[*]}: run '$install_line' and look at its messages." >&2
    exit 1
fi
[[ $(id -u) == 0 ]] || install_line="sudo $install_line"
echo "Missing packages: ${missing[*]}. Install them with: $install_line" >&2
exit 1
