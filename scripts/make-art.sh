#!/usr/bin/env bash
# Draws the launcher's logo bitmap and program icon with ImageMagick. Run by
# hand when the artwork changes; its results are kept in launcher/art/.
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

# Logo, 164 x 55 on the white logo panel.
emblem 40 30 'gradient:#ffb627-#d21f1b' "$tmp/emblem.png"
convert -size 164x55 xc:white \
  "$tmp/emblem.png" -geometry +4+7 -composite \
  -font "$bold" -pointsize 19 -fill '#1d3f8f' -annotate +50+25 'Quintarel' \
  -fill '#d21f1b' -draw 'rectangle 51,30 160,31' \
  -font "$book" -pointsize 10 -kerning 2.2 -fill '#4a4a4a' -annotate +51+45 'CALORIX III' \
  -background white -alpha remove -alpha off -type TrueColor "BMP3:$out/logo.bmp"

# Icon, 32 x 32 in 16 colours: a flat red, since a gradient would band.
emblem 32 24 'xc:#ff0000' "$tmp/icon.png"
convert "$tmp/icon.png" -depth 8 "rgba:$tmp/icon.rgba"
python3 "$root/scripts/rgba-to-ico4.py" 32 32 "$tmp/icon.rgba" "$out/calorix3.ico"
echo "Wrote $out/logo.bmp and $out/calorix3.ico"
