#!/usr/bin/env bash
# Draws the launcher's logo bitmaps (for 100, 150 and 200 % display scale)
# and its program icon with ImageMagick. Run by hand when the artwork
# changes; its results are kept in launcher/art/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/launcher/art"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
book=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

# The emblem: a glowing rounded square with a white Q, the heat of a busy CPU.
emblem() {  # size, font size, fill (an ImageMagick pseudo-image: gradient:..., xc:...), output
  local size=$1 points=$2
  convert -size "${size}x${size}" "$3" \
    \( -size "${size}x${size}" xc:none -fill white \
       -draw "roundrectangle 0,0,$((size - 1)),$((size - 1)),$((size / 5)),$((size / 5))" \) \
    -compose DstIn -composite \
    -gravity center -font "$bold" -pointsize "$points" -fill white -annotate +0+1 'Q' \
    "$4"
}

# A measure of the 100 % logo at a scale given in per cent, rounded half up.
at() { echo $((($1 * $2 + 50) / 100)); }

# The logo, 164 x 55 at 100 %, on the white logo panel; drawn anew for each
# scale rather than stretched, so that every size is sharp.
logo() {  # per cent, output
  local p=$1
  emblem "$(at 40 "$p")" "$(at 30 "$p")" 'gradient:#ffb627-#d21f1b' "$tmp/emblem-$p.png"
  convert -size "$(at 164 "$p")x$(at 55 "$p")" xc:white \
    "$tmp/emblem-$p.png" -geometry "+$(at 4 "$p")+$(at 7 "$p")" -composite \
    -font "$bold" -pointsize "$(at 19 "$p")" -fill '#1d3f8f' \
    -annotate "+$(at 50 "$p")+$(at 25 "$p")" 'Quintarel' \
    -fill '#d21f1b' -draw "rectangle $(at 51 "$p"),$(at 30 "$p") $(at 160 "$p"),$(($(at 32 "$p") - 1))" \
    -font "$book" -pointsize "$(at 10 "$p")" -kerning "$(awk -v p="$p" 'BEGIN { print 2.2 * p / 100 }')" \
    -fill '#4a4a4a' -annotate "+$(at 51 "$p")+$(at 45 "$p")" 'CALORIX III' \
    -background white -alpha remove -alpha off -type TrueColor "BMP3:$2"
}
logo 100 "$out/logo.bmp"
logo 150 "$out/logo150.bmp"
logo 200 "$out/logo200.bmp"

# The icon: 32 x 32 in 16 colours, and the usual further sizes in true
# colour. A flat red, as a gradient would band in 16 colours.
images=()
for size in 16 20 24 32 48 64 256; do
  emblem "$size" "$((size * 3 / 4))" 'xc:#ff0000' "$tmp/icon-$size.png"
  convert "$tmp/icon-$size.png" -depth 8 "rgba:$tmp/icon-$size.rgba"
  case $size in
    32) images+=("4:$size:$tmp/icon-$size.rgba") ;;
    256) images+=("png:$size:$tmp/icon-$size.png") ;;
    *) images+=("32:$size:$tmp/icon-$size.rgba") ;;
  esac
done
python3 "$root/scripts/make-ico.py" "$out/calorix3.ico" "${images[@]}"
echo "Wrote the logos and $out/calorix3.ico"
