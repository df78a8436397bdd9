#!/usr/bin/env python3
"""Builds the tour of every export (examples/example.nsi) with the x86
plug-in, runs it silently under Wine and prints what each call pushed.

  export_tour.py --build build/windows --out build/example --wine-run tools/wine-run
"""
import argparse
import os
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
    os.makedirs(os.path.join(out, "work"), exist_ok=True)
    results = os.path.join(out, "results.txt")
    if os.path.exists(results):
        os.remove(results)
    installer = os.path.join(out, "example-setup.exe")
    try:
        # example.nsi names its own target (Unicode x86).
        nsis_run.build(os.path.join(ROOT, "examples", "example.nsi"), installer,
                       os.path.join(build, "dist"), set_target=False, defines=[
                           "RESULTS=" + windows_path(results),
                           "WORKDIR=" + windows_path(os.path.join(out, "work")),
                           "HELPERS=" + windows_path(os.path.join(build, "tests", "wine", "bin"))])
    except nsis_run.BuildError as e:
        print(e)
        return 1
    rc = nsis_run.run(a.wine_run, [installer, "/S"], os.path.join(out, "wine.log"))
    print("The example installer's calls (export, arguments -> what it pushed):")
    for line in nsis_run.read_results(results, errors="replace"):
        print(line)
    return rc


if __name__ == "__main__":
    sys.exit(main())
