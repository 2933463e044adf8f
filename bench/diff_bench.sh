#!/usr/bin/env bash
# Compares `chipdb diff` of two copies of a large database with `chipdb dump
# --json` of both. The database is the bundled sample with every chip item
# copied under new names (each copy inheriting its original's properties and
# registers) until it holds ITEMS chip items.
#
#   bench/diff_bench.sh [BUILD_DIR] [ITEMS]     (defaults: build/bench 10000)
#
# Each figure is the best of three runs, pinned to the CPU in $CPU (default
# 14) when taskset is there.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/bench}
items=${2:-10000}
chipdb=$build/tools/chipdb/chipdb
[ -x "$chipdb" ] || { echo "no $chipdb: build the tool first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$here/samples/db" "$work/old" "$items" <<'PY'
import os, re, shutil, sys

source, target, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.makedirs(target)
for name in os.listdir(source):
    if name.endswith(('.ini', '.cfg')) and name != 'ChipInfo.enc.ini':
        shutil.copy(os.path.join(source, name), target)

def sections(text):
    order, body, current = [], {}, None
    for line in text.splitlines(keepends=True):
        match = re.match(r'\[([^\]]*)\]', line)
        if match:
            current = match.group(1)
            order.append(current)
            body[current] = []
        elif current is not None:
            body[current].append(line)
    return order, body

main = os.path.join(target, 'ChipInfo.ini')
order, body = sections(open(main, encoding='latin-1').read())
items = []
for section in order:
    for line in body[section]:
        match = re.match(r'ChipItem\d+=(\S+)', line)
        if match and match.group(1) in body and match.group(1) not in items:
            items.append(match.group(1))
copies = max(0, -(-wanted // len(items)) - 1)
names = {item: [item] + ['%s_C%05d' % (item, i) for i in range(copies)] for item in items}

out = []
for section in order:
    lines = [l for l in body[section] if not re.match(r'ChipItem\d+=', l)]
    listed = [m.group(1) for l in body[section] for m in [re.match(r'ChipItem\d+=(\S+)', l)] if m]
    if listed and all(name in names for name in listed):
        all_names = [n for name in listed for n in names[name]]
        lines = lines + ['ChipItem%d=%s\n' % (i + 1, n) for i, n in enumerate(all_names)]
    out.append('[%s]\n' % section + ''.join(lines))
    if section in names:
        for copy in names[section][1:]:
            out.append('[%s]\n' % copy + ''.join(body[section]))
open(main, 'w', encoding='latin-1').write('\n'.join(out))

for name in ('ChipProperty.cfg', 'ChipSFR.cfg'):
    path = os.path.join(target, name)
    extra = ''.join('\n[%s]\nISA=[%s]\n' % (copy, item)
                    for item in items for copy in names[item][1:])
    open(path, 'a', encoding='latin-1').write(extra)
print('database of %d chip items' % sum(len(n) for n in names.values()))
PY
cp -r "$work/old" "$work/new"

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${CPU:-14}"); fi

best() {
  local best_time=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || [ $? -eq 1 ]
    end=$(date +%s.%N)
    best_time=$(echo "$start $end ${best_time:-}" |
                awk '{t = $2 - $1; if ($3 != "" && $3 < t) t = $3; printf "%.3f", t}')
  done
  echo "$best_time"
}

dump_old=$(best "${pin[@]}" "$chipdb" --db "$work/old/ChipInfo.ini" dump --json)
dump_new=$(best "${pin[@]}" "$chipdb" --db "$work/new/ChipInfo.ini" dump --json)
diff_time=$(best "${pin[@]}" "$chipdb" diff "$work/old/ChipInfo.ini" "$work/new/ChipInfo.ini")
echo "dump --json old:  ${dump_old} s"
echo "dump --json new:  ${dump_new} s"
echo "diff old new:     ${diff_time} s"
awk -v d="$diff_time" -v a="$dump_old" -v b="$dump_new" \
  'BEGIN { printf "diff / (dump old + dump new) = %.2f (limit 2)\n", d / (a + b) }'
