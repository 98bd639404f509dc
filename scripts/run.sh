#!/usr/bin/env bash
# run.sh [ARGS...]: installs what is missing, builds the program and the calculator
# module (the tests and benchmarks are built by test.sh), and starts tallymere with the
# module loaded: in its window when a display is there (X11, or Wayland with Qt's
# Wayland plug-in), else at the terminal. Without arguments it opens a working copy of
# the bundled example drawing (kept in the build folder, so that saving leaves the tree
# alone).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The window's Chinese font and Qt's Wayland plug-in are for the program as a user runs
# it; no build or test needs them.
bash "$top/scripts/deps.sh" fonts-wqy-microhei qt6-wayland
TARGETS="tallymere tallymere_module" bash "$top/scripts/build.sh" "$top/build"
if (($# == 0)); then
  mkdir -p "$top/build/drawings"
  drawing=$top/build/drawings/schedule.dxf
  [[ -e $drawing ]] || cp "$top/examples/schedule.dxf" "$drawing"
  set -- "$drawing"
fi
front=()
case " $* " in
  *" --script "* | *" --script="* | *" --terminal "* | *" --gui "*) ;;
  *)
    if [[ -n ${DISPLAY:-} ]] ||
       { [[ -n ${WAYLAND_DISPLAY:-} ]] && dpkg-query -W -f='${Status}' qt6-wayland 2>/dev/null | grep -q 'install ok installed'; }; then
      front=(--gui)
    fi
    ;;
esac
exec "$top/build/bin/tallymere" "${front[@]}" "$@"
