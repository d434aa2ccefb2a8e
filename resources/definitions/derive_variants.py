#!/usr/bin/env python3
"""Derives the hardware-specific definition files from master.vx.

Usage:
    derive_variants.py [--dir DIR]           write the four files next to master.vx
    derive_variants.py [--dir DIR] --check   compare them with the files on disk; exit 1 on
                                             any difference (nothing is written)

master.vx is the one source of what the five files share. A hardware-specific file is the
master file with
  - the "#define MASTERVXFILE" line removed,
  - the maxima of the chemistry members below replaced by the variant's own limits,
  - for the first 48 V generation, the hardware-version and barcode structs left out
    (those chargers carry neither in their profile area).
Everything else (comments, member order, defaults, minima, keys) is copied byte for byte.
"""

import argparse
import os
import re
import sys

# Per-variant maxima, by chemistry member. "bulk_I" is in every chemistry, "nominal_full_V"
# and "max_V" in Nickel, "full_V" in Lead and Lithium.
VARIANTS = {
    "48V_FSv1.vx": {
        "limits": {"bulk_I": "8", "nominal_full_V": "48", "max_V": "63", "full_V": "63"},
        "drop_kinds": ("hw_version", "barcode"),
    },
    "48V_FSv2.vx": {
        "limits": {"bulk_I": "8", "nominal_full_V": "48", "max_V": "63", "full_V": "63"},
        "drop_kinds": (),
    },
    "24V_rev7.vx": {
        "limits": {"bulk_I": "15", "nominal_full_V": "24", "max_V": "34", "full_V": "34"},
        "drop_kinds": (),
    },
    "72V_rev7.vx": {
        "limits": {"bulk_I": "5", "nominal_full_V": "72", "max_V": "103", "full_V": "103"},
        "drop_kinds": (),
    },
}

# Which chemistry carries which limited member.
LIMITED_MEMBERS = {
    "Nickel": ("bulk_I", "nominal_full_V", "max_V"),
    "Lead": ("bulk_I", "full_V"),
    "Lithium": ("bulk_I", "full_V"),
}

MASTER_MARK = re.compile(r"^\s*#define\s*MASTERVXFILE\s*$")
STRUCT_HEADER = re.compile(
    r'^\s*struct\s*\w+\s*\{\s*//\s*Settings\s*:\s*"([\w\s]*)"\s*,\s*'
    r"(global_settings|chemistry|profile_stats|global_stats|version|page_counter|hw_version|barcode)\s*$"
)
STRUCT_END = re.compile(r"^\s*\}\s*$")
NUMBER = re.compile(r"^\d+(\.\d+)?$")


class DeriveError(Exception):
    pass


def member_name(line):
    declaration = line.split(";", 1)[0].split()
    if not declaration:
        return ""
    return re.sub(r"\[\w*\]", "", declaration[-1]).strip()


def replace_maximum(line, new_maximum, where):
    """Replaces the maximum column (column 3) of a num member line, keeping its spacing."""
    declaration, sep, descriptor = line.partition(";")
    columns = descriptor.split(",")
    if len(columns) != 12 or columns[0].replace("//", "").strip() != "num":
        raise DeriveError("%s: not a 12-column num member" % where)
    old = columns[3]
    if not NUMBER.match(old.strip()):
        raise DeriveError("%s: maximum %r is not a plain number" % (where, old.strip()))
    columns[3] = old[: len(old) - len(old.lstrip())] + new_maximum
    return declaration + sep + ",".join(columns)


def derive(master_text, variant):
    lines = master_text.split("\n")
    out = []
    struct_name = None
    dropping = False
    skip_blank = False
    seen = set()
    for number, line in enumerate(lines, 1):
        where = "master.vx:%d" % number
        if skip_blank:
            skip_blank = False
            if line.strip() == "":
                continue
        if dropping:
            if STRUCT_END.match(line):
                dropping = False
                skip_blank = True
            continue
        if struct_name is None:
            if MASTER_MARK.match(line):
                continue
            header = STRUCT_HEADER.match(line)
            if header:
                if header.group(2) in variant["drop_kinds"]:
                    dropping = True
                    continue
                struct_name = header.group(1)
            out.append(line)
            continue
        if STRUCT_END.match(line):
            struct_name = None
            out.append(line)
            continue
        name = member_name(line)
        if name in LIMITED_MEMBERS.get(struct_name, ()):
            line = replace_maximum(line, variant["limits"][name], where)
            seen.add((struct_name, name))
        out.append(line)
    expected = {(s, m) for s, members in LIMITED_MEMBERS.items() for m in members}
    missing = sorted(expected - seen)
    if missing:
        raise DeriveError("master.vx lacks the limited members %s" % missing)
    if struct_name is not None or dropping:
        raise DeriveError("master.vx ends inside a struct")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description="Derive the hardware-specific VX files.")
    parser.add_argument("--dir", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    with open(os.path.join(args.dir, "master.vx"), "rb") as f:
        master = f.read().decode("utf-8")
    if "\r" in master:
        sys.stderr.write("derive_variants: master.vx must use LF line ends\n")
        return 1

    failed = False
    for file_name in sorted(VARIANTS):
        try:
            text = derive(master, VARIANTS[file_name])
        except DeriveError as e:
            sys.stderr.write("derive_variants: %s\n" % e)
            return 1
        data = text.encode("utf-8")
        path = os.path.join(args.dir, file_name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    on_disk = f.read()
            except OSError as e:
                sys.stderr.write("derive_variants: cannot read %s: %s\n" % (path, e.strerror))
                failed = True
                continue
            if on_disk != data:
                sys.stderr.write("derive_variants: %s differs from what master.vx gives; "
                                 "run derive_variants.py\n" % file_name)
                failed = True
        else:
            with open(path, "wb") as f:
                f.write(data)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
