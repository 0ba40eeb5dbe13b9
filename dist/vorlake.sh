#!/bin/sh
# vorlake -- starts the game in the player's own folder, where it keeps their settings, records, best runs
# and screenshots; the game's read-only files are linked into that folder from the installed share folder.
set -u

fail() {
    printf 'vorlake: %s\n' "$1" >&2
    # Started from the desktop menu, nobody reads the terminal.
    if [ -n "${DISPLAY:-}" ] && command -v xmessage > /dev/null 2>&1; then
        xmessage -center "Vorlake: $1" > /dev/null 2>&1
    fi
    exit 1
}

# The share folder and the program lie beside this script's own folder, wherever the package was unpacked.
here=$(dirname -- "$(readlink -f -- "$0")")
share=$(cd -- "$here/../share/games/vorlake" 2> /dev/null && pwd -P) || fail "the game's files are missing"
program="$here/../lib/games/vorlake/vorlake"

# A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
case "${XDG_DATA_HOME:-}" in
    /*) data_home=$XDG_DATA_HOME ;;
    *) [ -n "${HOME:-}" ] || fail "HOME is not set"; data_home="$HOME/.local/share" ;;
esac
folder="$data_home/vorlake"
# Folders it makes are the player's alone, as those rules ask.
if ! (umask 077 && mkdir -p -- "$folder") 2> /dev/null || [ ! -d "$folder" ] || [ ! -w "$folder" ]; then
    fail "cannot make a folder to write in at $folder"
fi

# The launcher's own links lead into an installed share folder (this one, or where an earlier version was
# unpacked); any other file or link by one of those names (say level03.vk leading to a cave of the
# player's own) is the player's and stays as it is.
launchers_link() {
    [ -L "$1" ] || return 1
    case "$(readlink -- "$1")" in */share/games/vorlake/*) return 0 ;; esac
    return 1
}
# Links of the launcher's whose file has gone (a level an upgrade removed) are dropped; each read-only file
# is linked afresh.
for link in "$folder"/*; do
    if launchers_link "$link" && [ ! -e "$link" ]; then
        rm -f -- "$link"
    fi
done
for file in "$share"/*; do
    [ -e "$file" ] || [ -L "$file" ] || continue
    name=${file##*/}
    if launchers_link "$folder/$name" || { [ ! -e "$folder/$name" ] && [ ! -L "$folder/$name" ]; }; then
        ln -sfn -- "$file" "$folder/$name" || fail "cannot link $name into $folder"
    fi
done

cd -- "$folder" || fail "cannot enter $folder"
exec "$program" "$@"
