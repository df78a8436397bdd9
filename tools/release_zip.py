#!/usr/bin/env python3
"""Packs the release archive in NSIS's own folder layout, so that it can be
unpacked straight into an NSIS installation:

  Plugins/x86-unicode/Pluvex2.dll   (and Plugins/amd64-unicode/ when given)
  Include/Pluvex2.nsh
  Docs/Pluvex2/                     README.md, CHANGELOG.md, docs/
  Examples/Pluvex2/                 the Flarn example, payload/Flarn.exe
  Bin/                              zvlog_viewer.exe, pvxconf.exe

Entries are sorted and carry one fixed time, so that the same inputs give
the same archive.
"""
import argparse
import os
import sys
import time
import zipfile


def add_tree(entries, folder, prefix):
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            entries[prefix + "/" + os.path.relpath(path, folder).replace(os.sep, "/")] = path


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--x86", required=True, help="x86-unicode Pluvex2.dll")
    p.add_argument("--amd64", help="amd64-unicode Pluvex2.dll")
    p.add_argument("--include", required=True, help="Pluvex2.nsh")
    p.add_argument("--doc", action="append", default=[], help="a file for Docs/Pluvex2/")
    p.add_argument("--docs", help="a folder whose contents go to Docs/Pluvex2/")
    p.add_argument("--example", required=True, help="the example's folder")
    p.add_argument("--payload", required=True, help="the example's Flarn.exe")
    p.add_argument("--bin", action="append", default=[], help="a program for Bin/")
    p.add_argument("--time", type=int, default=0, help="seconds since 1970 for every entry")
    a = p.parse_args()

    entries = {"Plugins/x86-unicode/Pluvex2.dll": a.x86, "Include/Pluvex2.nsh": a.include,
               "Examples/Pluvex2/payload/Flarn.exe": a.payload}
    if a.amd64:
        entries["Plugins/amd64-unicode/Pluvex2.dll"] = a.amd64
    for doc in a.doc:
        entries["Docs/Pluvex2/" + os.path.basename(doc)] = doc
    if a.docs and os.path.isdir(a.docs):
        add_tree(entries, a.docs, "Docs/Pluvex2")
    add_tree(entries, a.example, "Examples/Pluvex2")
    for program in a.bin:
        entries["Bin/" + os.path.basename(program)] = program
    missing = [path for path in entries.values() if not os.path.isfile(path)]
    if missing:
        print("missing: " + ", ".join(missing), file=sys.stderr)
        return 1

    # The zip format cannot hold times before 1980.
    stamp = time.gmtime(max(a.time, 315532800))[:6]
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    tmp = a.out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            executable = name.endswith((".exe", ".dll"))
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            with open(entries[name], "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, a.out)
    for name in sorted(entries):
        print("  " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
