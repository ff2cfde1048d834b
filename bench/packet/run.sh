#!/usr/bin/env bash
# Times copyPackets and a packet filter with an empty action table against cat, over the same
# packet files, and prints a table: best of N runs, wall-clock seconds, outputs checked against
# the input. "dd 4k" copies the same file in 4096-byte reads and writes, the block size of every
# packet stream, for reference.
#   bench/packet/run.sh [build dir] [work dir] [megabytes] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
work=${2:-/tmp/packet_bench}
mb=${3:-200}
runs=${4:-5}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target packet_bench >/dev/null
tool=$build/bin/packet_bench
mkdir -p "$work"
out=$work/out

best() {  # best wall time of $runs runs of the command; the output file is removed before each
  local best=1e9 t0 t1
  for _ in $(seq "$runs"); do
    rm -f "$out"
    sync
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 $best" | awk '{d = $2 - $1; print (d < $3) ? d : $3}')
  done
  echo "$best"
}

printf '%-7s %7s %8s %8s %8s %8s %9s %9s\n' mix MB cat "dd 4k" copy filter copy/cat filter/cat
for mix in mixed small; do
  in=$work/$mix.pac
  [ -f "$in" ] || "$tool" gen "$in" "$mb" "$mix"
  size=$(stat -c %s "$in")
  cat "$in" >/dev/null  # into the page cache
  tc=$(best sh -c "cat '$in' > '$out'")
  td=$(best dd if="$in" of="$out" bs=4096 status=none)
  tp=$(best "$tool" copy "$in" "$out")
  cmp -s "$in" "$out" || { echo "copy output differs" >&2; exit 1; }
  tf=$(best "$tool" filter "$in" "$out")
  cmp -s "$in" "$out" || { echo "filter output differs" >&2; exit 1; }
  echo "$mix $size $tc $td $tp $tf" |
    awk '{printf "%-7s %7.1f %8.3f %8.3f %8.3f %8.3f %9.2f %9.2f\n", $1, $2 / 1048576, $3, $4, $5, $6, $5 / $3, $6 / $3}'
done
rm -f "$out"
