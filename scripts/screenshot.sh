#!/usr/bin/env bash
# screenshot.sh: remakes examples/window.png, the README's picture of the window with the
# example drawing and the palette open. Offscreen: no display is needed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" fonts-wqy-microhei
bash "$top/scripts/build.sh" "$top/build"
QT_QPA_PLATFORM=offscreen "$top/build/bin/gui_screenshot" "$top/examples/schedule.dxf" "$top/examples/window.png"
echo "wrote examples/window.png"
