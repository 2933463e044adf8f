#!/usr/bin/env python3
"""Writes a chip database made of K copies of the sample database.

    make_scaled_db.py K OUTDIR [--sample DIR]

Copy 0 is the sample itself; copies 1 to K-1 repeat its series, chip item
lists, chip items, pin sections, program and debugger information under new
names (every name gets the prefix R<k>, so a variant's text before its first
"_" stays the name of its die), and "Chip_Info" and "Chip_Item_List" name the
copies after the originals. The companion files follow: ChipSelectInfo.cfg
(series, chip items and their variants, production names made unique),
ChipProperty.cfg (one section per chip item, the shared family items of
ChipPropertyCommon.cfg kept as they are) and ChipSFR.cfg (register blocks and
chip items). Synthesis libraries, modules and groups are not copied.

OUTDIR receives ChipInfo.ini, ChipSelectInfo.cfg, ChipProperty.cfg,
ChipPropertyCommon.cfg and ChipSFR.cfg. Files are read and written as bytes
(latin-1), so any code page passes through.
"""

import argparse
import os
import re
import sys

HEADER = re.compile(r"^\s*\[([^\]]*)\]")
NUMBERED = re.compile(r"^(\s*)([A-Za-z_]+?)(\d+)(\s*=\s*)(.*?)\s*$")
TOKEN = re.compile(r"[A-Za-z0-9_]+")


class IniText:
    """The lines of an INI file cut into a prelude and its sections."""

    def __init__(self, path):
        with open(path, encoding="latin-1", newline="") as f:
            lines = f.read().splitlines()
        self.prelude = []
        self.sections = []  # (name, [lines after the header]), in file order
        for line in lines:
            match = HEADER.match(line)
            if match:
                self.sections.append((match.group(1).strip(), [line]))
            elif self.sections:
                self.sections[-1][1].append(line)
            else:
                self.prelude.append(line)

    def names(self):
        return [name for name, _ in self.sections]


def value_of(line):
    """The text after the first "=", without a trailing comment; None for
    lines that set no key."""
    stripped = line.strip()
    if not stripped or stripped.startswith(";") or "=" not in stripped:
        return None
    return stripped.split("=", 1)[1].split(";", 1)[0].strip()


def renamer(names, copy):
    prefix = "R%d" % copy

    def rename_value(text):
        return TOKEN.sub(lambda m: prefix + m.group(0) if m.group(0) in names else m.group(0),
                         text)

    def rename_line(line):
        match = HEADER.match(line)
        if match:
            return "[%s]" % rename_value(match.group(1).strip())
        if "=" not in line or line.lstrip().startswith(";"):
            return line
        key, value = line.split("=", 1)
        value = value.split(";", 1)[0].strip()
        if key.strip() == "ProductionName" and value:
            return "%s=%s%s" % (key.rstrip(), prefix, value)
        return "%s=%s" % (key.rstrip(), rename_value(value))

    return rename_line


def scaled_text(ini, k, names, numbered_sections, copied):
    """The file with K copies: the sample's own text first, the numbered keys
    of numbered_sections continued with the copies' names, then the copies of
    every section that copied(name) accepts."""
    out = list(ini.prelude)
    for name, lines in ini.sections:
        body = list(lines)
        if name in numbered_sections:
            keys = [NUMBERED.match(line) for line in lines[1:]]
            keys = [m for m in keys if m and m.group(5)]
            # The copies' keys go right after the section's last key, before
            # the comments that introduce the next section.
            last = max((i for i, line in enumerate(body) if i > 0 and value_of(line) is not None),
                       default=0)
            tail = body[last + 1:]
            body = body[:last + 1]
            by_prefix = {}
            for m in keys:
                by_prefix[m.group(2)] = max(by_prefix.get(m.group(2), 0), int(m.group(3)))
            for copy in range(1, k):
                rename = renamer(names, copy)
                for m in keys:
                    by_prefix[m.group(2)] += 1
                    value = rename("x=" + m.group(5)).split("=", 1)[1]
                    body.append("%s%d=%s" % (m.group(2), by_prefix[m.group(2)], value))
            body.extend(tail)
        out.extend(body)
    for copy in range(1, k):
        rename = renamer(names, copy)
        for name, lines in ini.sections:
            if not copied(name):
                continue
            out.extend(rename(line) for line in lines
                       if line.strip() and not line.lstrip().startswith(";"))
            out.append("")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("k", type=int, help="number of copies (1: the sample itself)")
    parser.add_argument("outdir")
    parser.add_argument("--sample", default=os.path.join(here, "..", "samples", "db"))
    args = parser.parse_args()
    if args.k < 1:
        parser.error("K must be at least 1")

    main_ini = IniText(os.path.join(args.sample, "ChipInfo.ini"))
    select = IniText(os.path.join(args.sample, "ChipSelectInfo.cfg"))
    prop = IniText(os.path.join(args.sample, "ChipProperty.cfg"))
    sfr = IniText(os.path.join(args.sample, "ChipSFR.cfg"))

    not_copied_main = {"Chip_Info", "Chip_Item_List", "Module_List", "Interchang_Chip_Info",
                       "PartNo_Group_Info"}

    def copied_main(name):
        return (name not in not_copied_main and not name.startswith("SynthLib-")
                and not name.startswith("Module_"))

    def copied_select(name):
        return name != "Chip_Info"

    def copied_prop(name):
        return name != "ItemPropInclude"

    def copied_any(name):
        return True

    # Every copied section's name is renamed wherever it is written, and so
    # are the series' own names.
    names = set()
    names.update(n for n in main_ini.names() if copied_main(n))
    names.update(n for n in select.names() if copied_select(n))
    names.update(n for n in prop.names() if copied_prop(n))
    names.update(sfr.names())
    series = set()
    for name, lines in main_ini.sections:
        if name == "Chip_Info":
            series.update(value_of(line) for line in lines[1:] if value_of(line))
    for name, lines in main_ini.sections:
        if name in series:
            for line in lines[1:]:
                if line.split("=", 1)[0].strip() == "Name" and value_of(line):
                    names.add(value_of(line))

    os.makedirs(args.outdir, exist_ok=True)
    outputs = {
        "ChipInfo.ini": scaled_text(main_ini, args.k, names, {"Chip_Info", "Chip_Item_List"},
                                    copied_main),
        "ChipSelectInfo.cfg": scaled_text(select, args.k, names, {"Chip_Info"}, copied_select),
        "ChipProperty.cfg": scaled_text(prop, args.k, names, set(), copied_prop),
        "ChipSFR.cfg": scaled_text(sfr, args.k, names, set(), copied_any),
    }
    with open(os.path.join(args.sample, "ChipPropertyCommon.cfg"), "rb") as f:
        common = f.read()
    for file_name, text in outputs.items():
        with open(os.path.join(args.outdir, file_name), "w", encoding="latin-1",
                  newline="") as f:
            f.write(text)
    with open(os.path.join(args.outdir, "ChipPropertyCommon.cfg"), "wb") as f:
        f.write(common)
    return 0


if __name__ == "__main__":
    sys.exit(main())
