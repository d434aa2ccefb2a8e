#!/usr/bin/env python3
"""Packs a bundle file (".vantorel") from its member files.

Usage: pack_bundle.py --output FILE [--fact KEY=VALUE]... MEMBER_FILE...

The bundle starts with the fact block ("..." lines around "KEY = VALUE" lines), followed by
one member per file, in the order given, named by the file's base name:

    ////// master.vx //////
    <the file's lines>
    \\\\\\ END FILE \\\\\\

The reader strips LF or CR LF from every line and writes each line back followed by a line
end, so a member unpacks to the same bytes as its source when the source uses LF line ends
and ends with a line end. Sources that do not are packed with LF line ends and reported.
A line that the reader would take as the end of the member cannot be packed at all.
"""

import argparse
import os
import re
import sys

END_LINE = re.compile(rb"\\\\\\\s*END FILE\s*\\\\\\")
FACT_PART = re.compile(r"^[\w.]+$")


def fail(message):
    sys.stderr.write("pack_bundle: error: %s\n" % message)
    sys.exit(1)


def member_lines(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        fail("cannot read member %s: %s" % (path, e.strerror))
    if b"\r\n" in data:
        sys.stderr.write("pack_bundle: warning: %s has CR LF line ends; packed with LF\n" % path)
    if data and not data.endswith(b"\n"):
        sys.stderr.write("pack_bundle: warning: %s does not end with a line end\n" % path)
    lines = data.split(b"\n")
    if data.endswith(b"\n") or not data:
        lines.pop()
    result = []
    for number, line in enumerate(lines, 1):
        if line.endswith(b"\r"):
            line = line[:-1]
        if END_LINE.search(line):
            fail("%s:%d holds a member end marker" % (path, number))
        result.append(line)
    return result


def main():
    parser = argparse.ArgumentParser(description="Pack a bundle file.")
    parser.add_argument("--output", required=True)
    parser.add_argument("--fact", action="append", default=[], metavar="KEY=VALUE")
    parser.add_argument("members", nargs="+")
    args = parser.parse_args()

    out = [b"..."]
    for fact in args.fact:
        key, sep, value = fact.partition("=")
        if not sep or not FACT_PART.match(key) or not FACT_PART.match(value):
            fail("bad fact %r" % fact)
        out.append(("%s = %s" % (key, value)).encode("ascii"))
    out.append(b"...")

    names = set()
    for path in args.members:
        name = os.path.basename(path)
        if name in names:
            fail("member %s given twice" % name)
        names.add(name)
        out.append(b"")
        out.append(b"////// " + name.encode("utf-8") + b" //////")
        out.extend(member_lines(path))
        out.append(b"\\\\\\\\\\\\ END FILE \\\\\\\\\\\\")

    data = b"\n".join(out) + b"\n"
    tmp = args.output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, args.output)


if __name__ == "__main__":
    main()
