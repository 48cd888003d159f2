# Renders pages in a real browser for the end-to-end tests (sourced after programs_lib.sh):
# headless Chromium, with no network (every request goes to a closed local port), a fresh
# profile in the test's directory, and --no-sandbox only when run as root, where Chromium will
# not start without it. Without Chromium the test says so and exits 77 (skipped).
BROWSER=${KORVEL_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
need_browser() {
    [[ -n $BROWSER && -x $BROWSER ]] || { echo "SKIP: no chromium on PATH (Debian package chromium)"; exit 77; }
}

browser() {
    local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
                 --disable-component-update --disable-sync --disable-extensions
                 --proxy-server=127.0.0.1:9 --proxy-bypass-list='<-loopback>'
                 --user-data-dir="$WORK/browser-profile")
    [[ $(id -u) == 0 ]] && flags+=(--no-sandbox)
    timeout 120 "$BROWSER" "${flags[@]}" "$@" 2>>"$WORK/browser.log"
}

# render_page PAGE DOM PNG: the page's DOM after its scripts ran, and a screenshot of it.
render_page() {
    local page=$1 dom=$2 png=$3 url
    url="file://$(cd "$(dirname "$page")" && pwd)/$(basename "$page")"
    browser --dump-dom "$url" >"$dom" || fail "chromium could not load $page: $(tail -3 "$WORK/browser.log")"
    browser --window-size=1200,1600 --screenshot="$png" "$url" >/dev/null ||
        fail "chromium could not take a screenshot of $page"
    [[ -s $dom && -s $png ]] || fail "chromium rendered nothing of $page"
}
