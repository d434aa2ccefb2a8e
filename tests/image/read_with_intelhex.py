#!/usr/bin/python3
"""Reads an Intel HEX file with Debian's python3-intelhex and prints, on one line each:
the lowest address, the highest address (both decimal) and the bytes from the lowest to
the highest address as hexadecimal digits (bytes the file does not hold as "..")."""
import sys

import intelhex

ih = intelhex.IntelHex()
ih.loadhex(sys.argv[1])
lo, hi = ih.minaddr(), ih.maxaddr()
print(lo)
print(hi)
present = set(ih.addresses())
print("".join(("%02X" % ih[a]) if a in present else ".." for a in range(lo, hi + 1)))
