#!/usr/bin/env bash
# `chipdb prop ITEM` of an item with many keys of its own and as many
# inherited through "ISA", so that listing them is measured and not the load.
#
#   bench/prop_keys_bench.sh [BUILD_DIR] [KEYS]     (defaults: build/bench 100000)
#
# The figure is the best of three runs, pinned to the CPU in $CPU (default
# 14) when taskset is there.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/bench}
keys=${2:-100000}
chipdb=$build/tools/chipdb/chipdb
[ -x "$chipdb" ] || { echo "no $chipdb: build the tool first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here/samples/db/ChipInfo.ini" "$work/"
python3 - "$work/ChipProperty.cfg" "$keys" <<'PY'
import sys

path, keys = sys.argv[1], int(sys.argv[2])
half = keys // 2
with open(path, 'w') as out:
    out.write('[Base]\n')
    out.writelines(f'Inherited{n}={n}\n' for n in range(half))
    out.write('[Wide]\nISA=[Base]\n')
    out.writelines(f'Own{n}={n}\n' for n in range(keys - half))
PY

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${CPU:-14}"); fi
python3 - "$keys" "${pin[@]}" "$chipdb" --db "$work/ChipInfo.ini" prop Wide <<'PY'
import subprocess, sys, time

keys, command = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print(f'chipdb prop of {keys} keys: {best:.3f} s')
PY
