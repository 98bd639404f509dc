#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds every libFuzzer target (fuzz/*_fuzz.cpp) with clang into
# build-fuzz and runs each for SECONDS (30) on its seed corpus fuzz/corpus/TARGET, as many
# at once as there are processors. Fails on any finding (a crash, a leak, a timeout, memory
# beyond the limit), whose input is kept in build-fuzz/findings; the inputs a run adds stay
# in build-fuzz/runs, so the seeds in the tree are left as they are.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
seconds=${1:-30}
dir=$top/build-fuzz

targets=()
for source in "$top"/fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  if ! compgen -G "$top/fuzz/corpus/$target/*" >/dev/null; then
    echo "fuzz.sh: $target has no seeds; add a few small inputs to fuzz/corpus/$target/" >&2
    exit 1
  fi
  targets+=("$target")
done

TARGETS="${targets[*]}" bash "$top/scripts/build.sh" "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTALLYMERE_FUZZ=ON -DTALLYMERE_TESTS=OFF -DTALLYMERE_BENCH=OFF

rm -rf "$dir/runs" "$dir/findings"
mkdir -p "$dir/runs" "$dir/findings"

# One target's run, in a folder of its own; its output goes to that folder's log.
run_one() {
  local target=$1 work=$dir/runs/$1
  local options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/findings/$target-")
  [[ $target == calc_fuzz ]] && options+=(-dict="$top/fuzz/tools.dict")
  mkdir -p "$work/corpus"
  if (cd "$work" && "$dir/bin/$target" "${options[@]}" "$work/corpus" "$top/fuzz/corpus/$target" >"$work/log" 2>&1); then
    echo "$target: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/log" || echo done)"
  else
    echo "$target: FINDING (build-fuzz/runs/$target/log, input in build-fuzz/findings)"
    return 1
  fi
}
export -f run_one
export dir top seconds

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one {}' || status=$?
if ((status != 0)); then
  for target in "${targets[@]}"; do
    if compgen -G "$dir/findings/$target-*" >/dev/null || ! grep -q '^Done ' "$dir/runs/$target/log"; then
      echo "---- $target"
      tail -n 60 "$dir/runs/$target/log"
    fi
  done
  exit 1
fi
echo "fuzz.sh: ${#targets[@]} targets, ${seconds} s each, no finding"
