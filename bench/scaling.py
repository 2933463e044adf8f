#!/usr/bin/env python3
"""Time and peak memory of whole-database operations on K-times databases.

    taskset -c 13,14 bench/scaling.py [--ks 10,100,1000] [--repeat 3]
        [--build build/bench] [--workdir build/scaling]

Writes the database of each K with make_scaled_db.py into WORKDIR/kK, then
runs REPEAT rounds; a round runs every operation once on every K, so that
the sizes compared meet the same state of the machine (on a shared VM its
speed drifts by a factor of two over minutes). The median time of each
operation and K is kept, and the largest peak:

  list       chipdb list
  show       chipdb show of the last copy's last chip item
  dump       chipdb dump --json
  check      chipdb check
  diff       chipdb diff of the database against a copy of it in WORKDIR/kK-copy
             (two releases, each parsed and kept on its own), when the tool has
             that command
  load       the manager's Load (chipdb_walk_bench load; its own timing)
  walk       Load, then GetChipItemInfo of every chip item once
             (chipdb_walk_bench walk; the lookups' own timing)

Times of the tool's commands are whole runs of the process, output to
/dev/null; peak memory is GNU time's maximum resident set size. The table
gives the exponent between the two largest K (log(t_b/t_a)/log(K_b/K_a)),
the range of the exponents of the single rounds, the peak (in MiB) against
4x the database size on disk plus 50 MB (for diff, which reads two
databases, 4x both), and dump against check at the largest K. Needs
/usr/bin/time (Debian package "time").
"""

import argparse
import math
import shutil
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DB_FILES = ["ChipInfo.ini", "ChipSelectInfo.cfg", "ChipProperty.cfg",
            "ChipPropertyCommon.cfg", "ChipSFR.cfg"]


def measure(command, keep_output):
    """(seconds, peak KB, stdout) of one run; raises when it fails. The
    output goes to /dev/null unless it is kept, so that a large output costs
    the command its writes and nothing more."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", report.name] + command,
                              stdout=subprocess.PIPE if keep_output else subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        fields = report.read().split()
    if done.returncode != 0:
        raise RuntimeError("%s: exit %d\n%s" % (" ".join(command), done.returncode,
                                                done.stderr.decode(errors="replace")[-2000:]))
    output = done.stdout.decode(errors="replace") if keep_output else ""
    return seconds, int(fields[-1]), output


def own_seconds(key):
    """A timing taken from the program's own "key=value" report."""
    def pick(stdout):
        for line in stdout.splitlines():
            if line.startswith(key + "="):
                return float(line.split("=", 1)[1])
        raise RuntimeError("no %s in the report" % key)
    return pick


def growth_exponent(t_a, t_b, ratio):
    """The exponent of t_b over t_a for sizes `ratio` apart."""
    return math.log(t_b / t_a) / math.log(ratio) if t_a > 0 and t_b > 0 else float("nan")


def tool_has(chipdb, command):
    listed = subprocess.run([chipdb, "--help"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
    if not any(line.split()[:1] == [command] for line in listed.splitlines()):
        return False
    return subprocess.run([chipdb, command, "--help"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ks", default="10,100,1000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "scaling"))
    args = parser.parse_args()
    ks = [int(k) for k in args.ks.split(",")]
    chipdb = os.path.join(args.build, "tools", "chipdb", "chipdb")
    walker = os.path.join(args.build, "bench", "chipdb_walk_bench")
    for program in (chipdb, walker, "/usr/bin/time"):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (cmake --preset bench && cmake --build build/bench)" % program)

    operations = ["list", "show", "dump", "check", "diff", "load", "walk"]
    if not tool_has(chipdb, "diff"):
        operations.remove("diff")
        print("chipdb has no diff command: skipped")

    runs = {}  # K -> operation -> (command, timing)
    sizes = {}
    for k in ks:
        folder = os.path.join(args.workdir, "k%d" % k)
        subprocess.run([sys.executable, os.path.join(HERE, "make_scaled_db.py"), str(k), folder],
                       check=True)
        main_file = os.path.join(folder, "ChipInfo.ini")
        copy = folder + "-copy"
        shutil.copytree(folder, copy, dirs_exist_ok=True)
        sizes[k] = sum(os.path.getsize(os.path.join(folder, f)) for f in DB_FILES)
        last_item = ("R%dAM3040" % (k - 1)) if k > 1 else "AM3040"
        runs[k] = {
            "list": ([chipdb, "--db", main_file, "list"], None),
            "show": ([chipdb, "--db", main_file, "show", last_item], None),
            "dump": ([chipdb, "--db", main_file, "dump", "--json"], None),
            "check": ([chipdb, "--db", main_file, "check"], None),
            "diff": ([chipdb, "diff", main_file, os.path.join(copy, "ChipInfo.ini")], None),
            "load": ([walker, "load", main_file], own_seconds("load_seconds")),
            "walk": ([walker, "walk", main_file], own_seconds("walk_seconds")),
        }

    times = {}  # (operation, K) -> the time of each round
    peaks = {}  # (operation, K) -> the largest peak in KB
    for round_number in range(args.repeat):
        for operation in operations:
            for k in ks:
                command, timing = runs[k][operation]
                seconds, peak, stdout = measure(command, timing is not None)
                times.setdefault((operation, k), []).append(timing(stdout) if timing else seconds)
                peaks[(operation, k)] = max(peaks.get((operation, k), 0), peak)
                print("round %d K=%d %-6s %9.4f s %8.1f MiB" % (
                    round_number + 1, k, operation, times[(operation, k)][-1], peak / 1024.0),
                    flush=True)
    results = {key: (statistics.median(values), peaks[key]) for key, values in times.items()}

    a, b = ks[-2], ks[-1]
    print()
    print("Database size on disk (all five files): " +
          ", ".join("K=%d %.1f MB" % (k, sizes[k] / 1e6) for k in ks))
    print()
    header = ["operation"] + ["t K=%d (s)" % k for k in ks] + [
        "exponent %d->%d" % (a, b), "rounds", "peak K=%d (MiB)" % b, "peak limit (MiB)"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for operation in operations:
        # diff reads two databases.
        read = 2 * sizes[b] if operation == "diff" else sizes[b]
        limit = (4 * read + 50e6) / 2**20
        t_a, t_b = results[(operation, a)][0], results[(operation, b)][0]
        exponent = growth_exponent(t_a, t_b, b / a)
        rounds = [growth_exponent(x, y, b / a)
                  for x, y in zip(times[(operation, a)], times[(operation, b)])]
        peak = results[(operation, b)][1] / 1024.0
        cells = [operation] + ["%.4g" % results[(operation, k)][0] for k in ks] + [
            "%.2f%s" % (exponent, "" if exponent <= 1.05 else " (over 1.05)"),
            "%.2f to %.2f" % (min(rounds), max(rounds)),
            "%.1f%s" % (peak, "" if peak <= limit else " (over)"), "%.0f" % limit]
        print("| " + " | ".join(cells) + " |")
    if "dump" in operations and "check" in operations:
        ratio = results[("dump", b)][0] / results[("check", b)][0]
        print()
        print("dump --json / check at K=%d: %.2fx (target at most 1.5x)" % (b, ratio))
    return 0


if __name__ == "__main__":
    sys.exit(main())
