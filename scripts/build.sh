#!/usr/bin/env bash
# build.sh DIR [CMAKE OPTIONS...]: configures and builds the tree into DIR; with
# TARGETS set ("tallymere tallymere_module"), builds only those and what they need.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
read -ra targets <<<"${TARGETS:-all}"
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
