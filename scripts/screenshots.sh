#!/usr/bin/env bash
# Runs the reader under Xvfb with the demo book installed into a temporary home
# and saves PNGs of the main views, Cyrillic and Latin, by day and by night,
# into the build folder:
#   scripts/screenshots.sh [build folder]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${RAVSAL_BUILD_DIR:-$root/build}}" && pwd)
out="$build/screenshots"

cmake --build "$build" --target ravsal install_reader_content shoot_pages -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/install" "$out"
chmod 700 "$XDG_RUNTIME_DIR"

"$build/tests/qml/install_reader_content" "$root/resources/demo/demo-book.json" \
    "$root/resources/demo/muqaddima.json" "$work/install" 1

# One run per view: the reader starts at the stored place, in the stored
# alphabet and palette, so each picture is set up through the settings before
# the start. $palette is day or night.
palette=day
shoot() { # name lang text-size last-baab last-hadith [xdotool actions after the start]
    local name=$1 actions=${6:-}
    "$build/tests/qml/install_reader_content" --settings "$2" "$3" "$4" "$5" "$palette"
    (
        cd "$work/install"
        xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
            \"$build/app/ravsal\" >\"$work/$name.log\" 2>&1 &
            pid=\$!
            sleep 6
            ${actions:+xdotool $actions; sleep 2}
            import -window root \"$out/$name.png\"
            kill \$pid; wait \$pid 2>/dev/null || true"
    )
    echo "saved $out/$name.png"
}

shoot reader-cyrillic 1 0 1 0
shoot reader-latin 2 0 1 0
shoot reader-large-text 1 6 3 5
# Views reached by clicking and typing (positions in the 1280x800 window).
# Latin keys in both alphabets: the search turns them into Cyrillic, and typing
# Cyrillic through xdotool loses letters. Five letters start the search.
shoot search-cyrillic 1 0 1 0 "mousemove 180 77 click 1 sleep 0.5 type --delay 150 namoz"
shoot search-latin 2 0 1 0 "mousemove 180 77 click 1 sleep 0.5 type --delay 150 namoz"
shoot bookmarks-cyrillic 1 0 1 0 "mousemove 262 119 click 1"
# Opening the book flipped the tool-bar toggle once; the second click shows the intro.
shoot intro-latin 2 0 1 0 "mousemove 490 27 click 1 sleep 1 click 1"
shoot drawer-cyrillic 1 0 1 0 "mousemove 25 27 click 1"

# The same views by night.
palette=night
shoot reader-night-cyrillic 1 0 1 0
shoot reader-night-latin 2 0 1 0
shoot reader-large-text-night 1 6 3 5
shoot search-night-cyrillic 1 0 1 0 "mousemove 180 77 click 1 sleep 0.5 type --delay 150 namoz"
shoot bookmarks-night-cyrillic 1 0 1 0 "mousemove 262 119 click 1"
shoot intro-night-latin 2 0 1 0 "mousemove 490 27 click 1 sleep 1 click 1"
shoot drawer-night-cyrillic 1 0 1 0 "mousemove 25 27 click 1"

# The shelf, book detail, account, news, about, text-size and update views in
# both alphabets and both palettes, against the publisher's server started by
# the driver itself.
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$build/tests/qml/shoot_pages" "$out"
