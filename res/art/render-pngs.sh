#!/usr/bin/env bash
# Renders the PNG copies of our SVG artwork (the application icon) with the
# render-svg tool of a configured build: res/art/render-pngs.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
cmake --build "$build" --target render-svg
"$build/tools/render-svg/render-svg" res/images/app-icon.svg res/images/app-icon.png 256 256
