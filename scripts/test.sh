#!/usr/bin/env bash
# test.sh [--sanitize]: installs what is missing, builds and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
if [[ ${1:-} == --sanitize ]]; then
  dir=$top/build-asan
  bash "$top/scripts/build.sh" "$dir" -DTALLYMERE_SANITIZE=ON -DTALLYMERE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
else
  dir=$top/build
  bash "$top/scripts/build.sh" "$dir"
fi
cd "$dir"
ctest --output-on-failure -j "$(nproc)" --timeout 300
