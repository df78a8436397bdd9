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
import shutil
import subprocess
import sys

# The modules imported here stay uncompiled: nothing is written into the tree.
sys.dont_write_bytecode = True
import nsis_run  # noqa: E402
from nsis_run import windows_path  # noqa: E402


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

    try:
        nsis_run.build(args.script, installer, args.plugins, args.target,
                       include_dirs=[include_dir, nsis_run.REPO_INCLUDE, script_dir],
                       defines=["RESULTS=" + windows_path(results),
                                "HELPERS=" + windows_path(args.helpers),
                                "HELPERS_UPPER=" + windows_path(args.helpers).upper(),
                                "TESTDIR=" + windows_path(os.path.join(work, "scratch"))])
    except nsis_run.BuildError as e:
        print(e)
        print("FAIL: makensis could not build", args.script)
        return 1

    log_path = os.path.join(work, "wine.log")
    rc = nsis_run.run_installer(args.wine_run, [installer, "/S"], log_path,
                                lambda: not nsis_run.read_results(results, errors="replace"))
    if not os.path.exists(results):
        print(open(log_path, errors="replace").read())
        print("FAIL: the installer wrote no results (exit code %d)" % rc)
        return 1

    got = nsis_run.read_results(results)
    failures = nsis_run.compare(got, nsis_run.read_expectation(args.expected))
    if args.check and not failures:
        chk = subprocess.run([args.check, results], stdin=subprocess.DEVNULL)
        if chk.returncode != 0:
            failures.append("check program %s failed" % args.check)
    if failures:
        print("\n".join(got))
        # What Wine printed tells a crash or a killed installer from a wrong answer.
        print(open(log_path, errors="replace").read())
        print("FAIL (exit code %d):\n  %s" % (rc, "\n  ".join(failures)))
        return 1
    print("PASS: %d results" % len(got))
    return 0


if __name__ == "__main__":
    sys.exit(main())
