#!/usr/bin/env python3
"""Builds every fenced nsis block of the given pages into an installer with
the plug-in and runs it silently under Wine, so that no page shows a script
the plug-in no longer takes.

A block is used as it stands. The frame around it gives what every page
assumes: Unicode, a name, LogicLib.nsh and Pluvex2.nsh. A block with no
Section or Function of its own is put into one Section, or, when makensis
says its lines are not valid there, left at the script's level. A sentinel is
pushed before the block's first section runs and popped after its last:
a block that leaves or takes a stack entry fails, as does one that makensis
refuses or warns about an unknown variable (a macro that does not exist),
and one that does not run to its end.
"""
import argparse
import glob
import os
import re
import shutil
import sys

# The modules imported here stay uncompiled: nothing is written into the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "nsis"))
import nsis_run  # noqa: E402
from nsis_run import windows_path  # noqa: E402

# A fence at the start of a line or indented in a list item.
FENCE = re.compile(r"^([ \t]*)```nsis[ \t]*\n(.*?)^\1```[ \t]*$", re.M | re.S)
TOP_LEVEL = re.compile(r"^(Section|Function)\b", re.M)
SENTINEL = "pvx-doc-sentinel"


def blocks(path):
    text = open(path, encoding="utf-8").read()
    for m in FENCE.finditer(text):
        indent = m.group(1)
        body = "".join(l[len(indent):] if l.startswith(indent) else l
                       for l in m.group(2).splitlines(True))
        yield text.count("\n", 0, m.start()) + 1, body


def script_for(block, result, top_level=False):
    lines = []
    if not re.search(r"^\s*Unicode\s+true\b", block, re.M | re.I):
        lines.append("Unicode true")
    frame = ['Name "Pluvex2 page example"', 'OutFile "setup.exe"', "RequestExecutionLevel user",
             '!include "LogicLib.nsh"', '!include "Pluvex2.nsh"']
    push = ['Section "-pvx_doc_push"', '  Push "%s"' % SENTINEL, "SectionEnd"]
    if top_level and not TOP_LEVEL.search(block):
        # Script-level lines (version keys, attributes) and an empty section.
        block += "\nSection\nSectionEnd\n"
    if TOP_LEVEL.search(block):
        # The block's own lines first (a "Unicode true" there must lead),
        # the sentinel's section just before its first section.
        body = block.splitlines()
        first = next((i for i, l in enumerate(body) if re.match(r"Section\b", l)), len(body))
        body = body[:first] + push + body[first:]
        if lines:
            lines += frame + body
        else:
            lines = body[:1] + frame + body[1:]
    else:
        lines += frame + push + ["Section"] + ["  " + l for l in block.splitlines()] + ["SectionEnd"]
    lines += ["Var pvx_doc_result", 'Section "-pvx_doc_check"', "  Pop $pvx_doc_result",
              '  FileOpen $0 "%s" w' % result, "  FileWrite $0 $pvx_doc_result",
              "  FileClose $0", "SectionEnd", ""]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", action="append", required=True, help="a Markdown page")
    ap.add_argument("--plugins", required=True, help="folder holding <target>/")
    ap.add_argument("--target", default="x86-unicode")
    ap.add_argument("--include", required=True, help="the folder of Pluvex2.nsh")
    ap.add_argument("--work", required=True)
    ap.add_argument("--wine-run", required=True)
    a = ap.parse_args()

    shutil.rmtree(a.work, ignore_errors=True)
    failures, count = [], 0
    for doc in a.doc:
        for line, block in blocks(doc):
            count += 1
            where = "%s:%d" % (os.path.basename(doc), line)
            work = os.path.join(os.path.abspath(a.work), "%s_%d" % (os.path.basename(doc), line))
            os.makedirs(work)
            result = os.path.join(work, "result.txt")
            nsi = os.path.join(work, "example.nsi")
            for top_level in (False, True):
                with open(nsi, "w", encoding="utf-8") as f:
                    f.write(script_for(block, windows_path(result), top_level))
                try:
                    said, built = nsis_run.build(
                        nsi, os.path.join(work, "setup.exe"), a.plugins, target=a.target,
                        include_dirs=[os.path.abspath(a.include)], cwd=work), True
                except nsis_run.BuildError as e:
                    said, built = str(e), False
                # A fragment of script-level lines cannot stand in a section.
                if "not valid in Section" not in said:
                    break
            if not built or "unknown variable/constant" in said:
                failures.append("%s: makensis: %s" % (where, said.strip()))
                continue
            exes = sorted(glob.glob(os.path.join(work, "*.exe")), key=os.path.getmtime)
            if os.path.exists(result):
                os.remove(result)
            rc = nsis_run.run_installer(a.wine_run, [exes[-1], "/S"], os.path.join(work, "wine.log"),
                                        lambda: not os.path.exists(result), timeout=300)
            got = open(result, "rb").read().decode("utf-8", "replace") if os.path.exists(result) else None
            if rc != 0 or got != SENTINEL:
                failures.append("%s: exit code %d, stack after the block %r (wanted %r)"
                                % (where, rc, got, SENTINEL))
    for f in failures:
        print("FAIL:", f)
    if not count:
        print("FAIL: no nsis block in", ", ".join(a.doc))
        return 1
    if not failures:
        print("PASS: %d blocks built and ran" % count)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
