#!/usr/bin/env bash
# run.sh [ARGS...]: installs what is missing, builds, and starts tallymere with the
# calculator module loaded.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
bash "$top/scripts/build.sh" "$top/build"
exec "$top/build/bin/tallymere" "$@"
