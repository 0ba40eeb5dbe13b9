#!/usr/bin/env bash
# The board's web page drawn by a real headless browser: the campaign's boards and the shared caves with their
# pilots' names, escaped, no script and nothing loaded from elsewhere; the screenshot is kept as page.png in the
# build's board folder for a look.
source "$(dirname "$0")/board_lib.sh"
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "no chromium installed (Debian's chromium)"; exit 1; }

start_server page --data "$work/data" --workers 1
new_player "Jörg Ω"; jorg=$key
new_player "Ada"; ada=$key
source_json=$(sed 's/\\/\\\\/g; s/"/\\"/g' "$runs/drop.txt" | awk '{printf "%s\\n", $0}')
request POST /v1/caves "$(printf '{"name": "The Drop", "level": "%s", "source": "%s", "par": "", "run": "%s"}' \
  "$(base64 -w0 "$runs/drop.vk")" "$source_json" "$(base64 -w0 "$runs/drop.run")")" "$ada"
check "a cave shared" 201 "$status"
request POST /v1/runs "$(run_body "$cave01" "$runs/level01.run")" "$jorg"
wait_settled "$(field run)"
check "Jörg's run accepted" accepted "$(field status)"

request GET /
page=$body
check "no script on the page" 0 "$(grep -ci '<script' <<< "$page" || true)"
check "nothing loaded from elsewhere" "" "$(grep -oiE '(src|href)="[^/"][^"]*"' <<< "$page" || true)"
check_has "a strict content policy" "default-src 'none'" "$(curl -s -D - -o /dev/null "$url/")"

browse() { # browse URL ARGS...: the browser, with nothing of its own going out
  local profile; profile=$(mktemp -d -p "$work")
  timeout 60 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --user-data-dir="$profile" \
    --window-size=1000,700 "${@:2}" "$1" 2> "$work/browser.log"
}
dom=$(browse "$url/" --dump-dom)
check_has "the browser's page has the campaign" "Cave 12" "$dom"
check_has "and Jörg's name, as text" "Jörg Ω" "$dom"
check_has "and the shared cave by Ada" "The Drop" "$dom"
request GET "/caves/$cave01"
check_has "the cave's page lists Jörg" "Jörg Ω" "$body"
shot=${BOARD_SCREENSHOT:-$work/page.png}
(cd "$work" && browse "$url/" --screenshot="$shot" > /dev/null)
check "a screenshot" 0 "$([ -s "$shot" ]; echo $?)"
check "of the window's size" "1000x700" "$(identify -format '%wx%h' "$shot" 2>/dev/null)"
# The names are drawn in the page's light text on its dark ground, the cave links in amber.
check "amber links drawn" 1 "$(convert "$shot" -fill black +opaque '#f2b84b' -fill white -opaque '#f2b84b' -format '%[fx:maxima>0]' info:)"
finish
