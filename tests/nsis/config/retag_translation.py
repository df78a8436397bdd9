#!/usr/bin/env python3
"""Rewrites the first (language, code page) pair of every version
resource's "Translation" value in an executable, in place, so that a test
installer's translation table names another pair than its string block.
Usage: retag_translation.py <exe> <language hex> <code page hex>"""
import struct
import sys


def main():
    exe, language, code_page = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3], 16)
    data = bytearray(open(exe, "rb").read())
    key = "Translation\0".encode("utf-16-le")
    count = 0
    at = data.find(key)
    while at >= 0:
        value = at + len(key)
        value += (-value) % 4  # values start on a 32-bit boundary
        struct.pack_into("<HH", data, value, language, code_page)
        count += 1
        at = data.find(key, value)
    if count == 0:
        sys.exit("no Translation value in " + exe)
    open(exe, "wb").write(data)


if __name__ == "__main__":
    main()
