#!/usr/bin/env bash
# pack_data.sh SOURCE_DIR OUTPUT.dat PASSWORD -- packs make_data's files into an encrypted Allegro datafile.
# The game finds every object by its position, so the entries are added one by one in this order.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: pack_data.sh SOURCE_DIR OUTPUT.dat PASSWORD" >&2
  exit 2
fi
source_dir=$1
output=$2
password=$3

# index  type  file
entries=(
  "0  BMP  title.pcx"
  "1  BMP  marker.pcx"
  "2  BMP  debris0.pcx"
  "3  BMP  debris1.pcx"
  "4  BMP  debris2.pcx"
  "5  BMP  debris3.pcx"
  "6  BMP  debris4.pcx"
  "7  BMP  debris5.pcx"
  "8  BMP  intro.pcx"
  "9  BMP  ship_mask.pcx"
  "10 BMP  ship_lower.pcx"
  "11 BMP  ship_upper.pcx"
  "12 BMP  tileset0.pcx"
  "13 FONT title_font.pcx"
  "14 FONT item_font.pcx"
  "15 BMP  spare0.pcx"
  "16 BMP  spare1.pcx"
  "17 PAL  intro_palette.pcx"
  "18 PAL  game_palette.pcx"
  "19 SAMP explosion.wav"
  "20 SAMP thrust.wav"
  "21 SAMP touchdown.wav"
  "22 SAMP refuel_tick.wav"
  "23 SAMP goal.wav"
  "24 SAMP warning_beep.wav"
  "25 SAMP menu_move.wav"
  "26 SAMP menu_choice.wav"
  "27 BMP  tileset1.pcx"
  "28 BMP  tileset2.pcx"
  "29 BMP  tileset3.pcx"
)

# dat writes a palette's unused fourth byte per colour from memory it never cleared: glibc fills fresh
# memory with a fixed byte instead, so the same pictures always give the same file.
export MALLOC_PERTURB_=85

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$output"
for entry in "${entries[@]}"; do
  read -r index type file <<< "$entry"
  [ -f "$source_dir/$file" ] || { echo "pack_data.sh: missing $source_dir/$file" >&2; exit 1; }
  # dat names an object after its file; copying first keeps the path out of the name.
  cp "$source_dir/$file" "$work/$file"
  (cd "$work" && dat -007 "$password" -n0 -s1 -c2 -bpp 8 -t "$type" -a "$work/out.dat" "$file" > /dev/null) || {
    echo "pack_data.sh: dat failed on entry $index ($file)" >&2; exit 1; }
done
mv "$work/out.dat" "$output"
