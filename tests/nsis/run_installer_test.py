#!/usr/bin/env python3
"""Builds one test installer with makensis, runs it silently under Wine and
checks the results it wrote against an expectation file.

The script gets these defines: RESULTS (where to write results, a Windows
path), OUTFILE (the installer to make), HELPERS (the folder of the helper
programs; HELPERS_UPPER the same in capitals) and TESTDIR (a scratch folder). It writes UTF-16LE lines
"label=value" through tests/nsis/harness.nsh.

Expectation lines: "label=value" must match exactly, "label~=regex" must
match the whole value; lines starting with '#' are comments. Every
expected label must appear, in order, and nothing else may.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script", required=True)
    ap.add_argument("--expected", required=True)
    ap.add_argument("--plugins", required=True, help="folder holding <target>/")
    ap.add_argument("--target", default="x86-unicode",
                    help="the installer's target: x86-unicode or amd64-unicode")
    ap.add_argument("--helpers", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--check", help="a program run on the results file after the comparison")
    args = ap.parse_args()

    name = os.path.splitext(os.path.basename(args.script))[0]
    work = os.path.abspath(os.path.join(args.work, name))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "scratch"))
    results = os.path.join(work, "results.txt")
    installer = os.path.join(work, name + "-setup.exe")
    include_dir = os.path.dirname(os.path.abspath(__file__))
    script_dir = os.path.dirname(os.path.abspath(args.script))

    cmd = [
        "makensis", "-V2", "-INPUTCHARSET", "UTF8",
        "-X!addplugindir /%s %s" % (args.target, os.path.join(os.path.abspath(args.plugins), args.target)),
        "-XTarget " + args.target,
        "-X!addincludedir " + include_dir,
        "-X!addincludedir " + os.path.join(include_dir, "..", "..", "include"),
        "-X!addincludedir " + script_dir,
        "-DRESULTS=" + windows_path(results),
        "-DOUTFILE=" + installer,
        "-DHELPERS=" + windows_path(args.helpers),
        "-DHELPERS_UPPER=" + windows_path(args.helpers).upper(),
        "-DTESTDIR=" + windows_path(os.path.join(work, "scratch")),
        args.script,
    ]
    build = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if build.returncode != 0:
        print(build.stdout, build.stderr, sep="\n")
        print("FAIL: makensis could not build", args.script)
        return 1

    # Output to a file, not a pipe: Wine's background processes would hold
    # a pipe open long after the installer ended.
    log_path = os.path.join(work, "wine.log")
    with open(log_path, "wb") as log:
        run = subprocess.run([args.wine_run, installer, "/S"], stdin=subprocess.DEVNULL,
                             stdout=log, stderr=subprocess.STDOUT, timeout=600)
    if not os.path.exists(results):
        print(open(log_path, errors="replace").read())
        print("FAIL: the installer wrote no results (exit code %d)" % run.returncode)
        return 1

    raw = open(results, "rb").read()
    text = raw.decode("utf-16-le")
    if text.startswith("\ufeff"):
        text = text[1:]
    got = [line for line in text.replace("\r\n", "\n").split("\n") if line]
    want = []
    for line in open(args.expected, encoding="utf-8").read().split("\n"):
        if line and not line.startswith("#"):
            want.append(line)

    failures = []
    for i in range(max(len(got), len(want))):
        g = got[i] if i < len(got) else "<missing>"
        w = want[i] if i < len(want) else "<nothing expected>"
        m = re.match(r"^([^=~]+)~=(.*)$", w)
        if m:
            label, pattern = m.groups()
            ok = g.startswith(label + "=") and re.fullmatch(pattern, g[len(label) + 1:]) is not None
        else:
            ok = g == w
        if not ok:
            failures.append("line %d: got %r, expected %r" % (i + 1, g, w))
    if args.check and not failures:
        chk = subprocess.run([args.check, results], stdin=subprocess.DEVNULL)
        if chk.returncode != 0:
            failures.append("check program %s failed" % args.check)
    if failures:
        print("\n".join(got))
        print("FAIL:\n  " + "\n  ".join(failures))
        return 1
    print("PASS: %d results" % len(got))
    return 0


if __name__ == "__main__":
    sys.exit(main())
