#!/usr/bin/env python3
"""Builds each small example (examples/*.nsi) with the x86 plug-in, runs it
silently under Wine and prints what its macros gave.

  small_examples.py --build build/windows --out build/example/small --wine-run tools/wine-run
"""
import argparse
import glob
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The modules imported here stay uncompiled: nothing is written into the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "nsis"))
import nsis_run  # noqa: E402
from nsis_run import windows_path  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="the x86 build folder")
    ap.add_argument("--out", required=True)
    ap.add_argument("--wine-run", required=True)
    a = ap.parse_args()
    build, out = os.path.abspath(a.build), os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    rc = 0
    for script in sorted(glob.glob(os.path.join(ROOT, "examples", "*.nsi"))):
        name = os.path.splitext(os.path.basename(script))[0]
        results = os.path.join(out, name + ".txt")
        scratch = os.path.join(out, name)
        shutil.rmtree(scratch, ignore_errors=True)
        if os.path.exists(results):
            os.remove(results)
        installer = os.path.join(out, name + "-setup.exe")
        try:
            nsis_run.build(script, installer, os.path.join(build, "dist"),
                           include_dirs=[os.path.join(ROOT, "include")],
                           defines=["RESULTS=" + windows_path(results),
                                    "TESTDIR=" + windows_path(scratch)])
        except nsis_run.BuildError as e:
            print(e)
            return 1
        rc |= nsis_run.run_installer(
            a.wine_run, [installer, "/S"], os.path.join(out, "wine.log"),
            lambda: not nsis_run.read_results(results, errors="replace"))
        print("== %s (examples/%s.nsi)" % (name, name))
        if os.path.exists(results):
            for line in nsis_run.read_results(results, errors="replace"):
                print(line)
    return rc


if __name__ == "__main__":
    sys.exit(main())
