#!/usr/bin/env bash
# Renders the application icon's PNG from its SVG (needs ImageMagick). The PNG
# is committed, so building does not need this.
set -euo pipefail
cd "$(dirname "$0")"
convert -background none velnor32.svg -resize 128x128 -strip velnor32.png
