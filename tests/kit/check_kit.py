#!/usr/bin/env python3
"""Checks the installer author's kit against the DLL's export table: every
export has its macro and "!define" in include/Pluvex2.nsh and a section of
its own in docs/ (a heading that is the export's name) that names the
macro, every macro and
LogicLib test of the include file is called by an installer test in
tests/nsis/kit/, the include file wraps no name the DLL lacks, a macro over
no export is described in docs/, and PLUVEX2_VERSION is MAJOR.MINOR.PATCH."""
import glob
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")

EXPORT = re.compile(r"^PVX_EXPORT\((\w+),", re.M)
MACRO = re.compile(r"^!macro\s+(_?)Pluvex2(\w+)\s", re.M)
SHORTHAND = re.compile(r'^!define\s+Pluvex2(\w+)\s+"!insertmacro\s+Pluvex2(\w+)"\s*$', re.M)
# A LogicLib test: "!macro _Pluvex2<Name> _a _b _t _f" and its !define.
LOGIC_DEFINE = re.compile(r"^!define\s+Pluvex2(\w+)\s+`", re.M)
RAW_CALL = re.compile(r"\bPluvex2::(\w+)")
# "## `Export`" or "### Export", alone on its line.
HEADING = re.compile(r"^#{1,4}\s+`?(\w+)`?\s*$", re.M)
USE = re.compile(r"\$\{Pluvex2(\w+)\}")


def read(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def main():
    exports = EXPORT.findall(read("src", "dll", "export_table_win.cpp"))
    nsh = read("include", "Pluvex2.nsh")
    macros = {name for prefix, name in MACRO.findall(nsh) if not prefix}
    tests = {name for prefix, name in MACRO.findall(nsh) if prefix} & set(LOGIC_DEFINE.findall(nsh))
    shorthands = {name for name, target in SHORTHAND.findall(nsh) if name == target}
    # Each heading's section: the text up to the next heading.
    sections = {}
    for path in glob.glob(os.path.join(ROOT, "docs", "**", "*.md"), recursive=True):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        marks = list(HEADING.finditer(text)) + list(re.finditer(r"^#{1,4}\s.*$", text, re.M))
        starts = sorted({m.start() for m in marks} | {len(text)})
        for m in HEADING.finditer(text):
            end = next(p for p in starts if p > m.start())
            sections[m.group(1)] = text[m.end():end]
    used = set()
    for path in glob.glob(os.path.join(ROOT, "tests", "nsis", "kit", "*.nsi")):
        with open(path, encoding="utf-8") as f:
            used |= set(USE.findall(f.read()))

    faults = []
    if len(exports) != len(set(exports)) or not exports:
        faults.append("the export table lists no exports or one twice")
    for name in exports:
        if name not in macros:
            faults.append("no macro Pluvex2%s in include/Pluvex2.nsh" % name)
        if name not in shorthands:
            faults.append('no !define Pluvex2%s "!insertmacro Pluvex2%s"' % (name, name))
        if name not in sections:
            faults.append("no section headed %s in docs/" % name)
        elif "${Pluvex2%s}" % name not in sections[name]:
            faults.append("the section %s in docs/ does not name its macro ${Pluvex2%s}" % (name, name))
    for name in sorted(set(RAW_CALL.findall(nsh)) - set(exports)):
        faults.append("include/Pluvex2.nsh calls Pluvex2::%s, which the DLL does not export" % name)
    # A macro that wraps no export (the loaded version, the launcher
    # look-up) is described in docs/ by name, so that a misspelt export
    # macro cannot pass for one.
    docs_text = ""
    for path in glob.glob(os.path.join(ROOT, "docs", "**", "*.md"), recursive=True):
        with open(path, encoding="utf-8") as f:
            docs_text += f.read()
    for name in sorted(macros - set(exports)):
        if "${Pluvex2%s}" % name not in docs_text:
            faults.append("macro Pluvex2%s wraps no export and docs/ does not describe it" % name)
    version = re.search(r'^!define\s+PLUVEX2_VERSION\s+"(\d+)\.(\d+)\.(\d+)"\s*$', nsh, re.M)
    if not version:
        faults.append('include/Pluvex2.nsh does not !define PLUVEX2_VERSION "MAJOR.MINOR.PATCH"')
    for name in sorted((macros | tests) - used):
        faults.append("${Pluvex2%s} is called by no test in tests/nsis/kit" % name)

    for fault in faults:
        print("FAIL:", fault)
    if not faults:
        print("PASS: %d exports, %d LogicLib tests" % (len(exports), len(tests)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
