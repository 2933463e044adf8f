#!/usr/bin/env python3
"""Peak memory and time of the library's load and of `chipdb check` on a main
file of many sections without keys.

    taskset -c 13 bench/many_sections_bench.py [--sections 10000000] [--repeat 3]
        [--build build/bench] [--workdir /tmp]

Writes a main file of SECTIONS empty sections ("[S0]" to "[S<n-1>]", one a
line; 10 million make 109 MB) into a fresh folder under WORKDIR, with an
empty part-number file beside it, and runs REPEAT rounds of

  load   the manager's Load (chipdb_walk_bench load; the load has no chip
         item lists to find, so it ends there)
  check  chipdb check --partno-file of the empty part-number file, its
         output (a finding per section) to /dev/null

Each run's peak resident set comes from the system (wait4); times are whole
runs of the process. The table gives the median time, the largest peak and
that peak against the bound of 4x the file plus 50 MB. The folder is
removed afterwards.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def write_main(path, sections):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        step = 100000
        for first in range(0, sections, step):
            out.write("".join("[S%d]\n" % n for n in range(first, min(sections, first + step))))


def measure(command):
    """(seconds, peak KiB) of one run, output to /dev/null."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(command, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
        errors = child.stderr.read().decode(errors="replace")
        child.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    # check reports its findings with status 2; the load finds no chip items.
    if code not in (0, 1, 2):
        raise RuntimeError("%s: exit %d\n%s" % (" ".join(command), code, errors[-2000:]))
    return seconds, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sections", type=int, default=10000000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--workdir", default=tempfile.gettempdir())
    args = parser.parse_args()
    chipdb = os.path.join(args.build, "tools", "chipdb", "chipdb")
    walker = os.path.join(args.build, "bench", "chipdb_walk_bench")
    for program in (chipdb, walker):
        if not os.access(program, os.X_OK):
            sys.exit("missing %s (cmake --preset bench && cmake --build build/bench)" % program)

    folder = tempfile.mkdtemp(prefix="many_sections_", dir=args.workdir)
    try:
        main_file = os.path.join(folder, "ChipInfo.ini")
        partno = os.path.join(folder, "ChipSelectInfo.cfg")
        write_main(main_file, args.sections)
        with open(partno, "w") as out:
            out.write("[Chip_Info]\n")
        size = os.path.getsize(main_file)
        bound_kib = (4 * size + 50 * 1000 * 1000) / 1024
        operations = {
            "load": [walker, "load", main_file],
            "check": [chipdb, "--db", main_file, "check", "--partno-file", partno],
        }
        runs = {name: [] for name in operations}
        for _ in range(args.repeat):
            for name, command in operations.items():
                runs[name].append(measure(command))
        print("%d sections, %.1f MB; bound 4x the file + 50 MB = %.1f MiB"
              % (args.sections, size / 1e6, bound_kib / 1024))
        print("| operation | median time (s) | peak (MiB) | peak / bound |")
        print("|---|---|---|---|")
        for name, results in runs.items():
            seconds = statistics.median(r[0] for r in results)
            peak = max(r[1] for r in results)
            print("| %s | %.2f | %.1f | %.2f |" % (name, seconds, peak / 1024, peak / bound_kib))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
