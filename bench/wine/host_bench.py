#!/usr/bin/env python3
"""The host benchmark: what the installer feels of the plug-in, under Wine,
against a floor plug-in of the same shape (bench/wine/floor_plugin.cpp:
registers the callback, pops one text, pushes it back) built by the same
toolchain with the same flags.

- Installers that makensis builds (host_call.nsi), run silently, each timing
  the first call of one export (extraction, load, call) and REPEAT further
  calls: `UrlEncode "abc"` and `GetCurTime` against `Echo "abc"` of the
  floor; and `UrlEncode` again with the system libraries that only the
  DLL imports loaded before the timing (what its imports cost).
- load_call.exe in fresh processes: the load and the first and second call
  without the extraction, and the libraries each load adds.
- process_bench.exe: FindProcess among 200 processes against one walk to
  the match, and WaitProcess "-1"'s processor time while it waits.

Every installer runs RUNS times in shuffled rounds (after one warm-up
round); figures are medians, ratios ours / floor (below 1.1 for the
per-call goal: ours is as cheap as the floor). Exits non-zero when a
program or installer fails or an export answers wrongly.

usage: host_bench.py --build build/windows --target x86-unicode --wine-run tools/wine-run
"""
import argparse
import os
import random
import re
import statistics
import subprocess
import sys


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(cmd, env=None):
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                         errors="replace", env=env)
    if out.returncode != 0:
        sys.exit("failed (%d): %s\n%s%s" % (out.returncode, " ".join(cmd), out.stdout, out.stderr))
    return out.stdout, out.stderr


def traced_loads(wine_run, installer):
    """Runs the installer under Wine's load trace. Returns the libraries the
    process had loaded before its plug-in call and those that the DLL's load
    added (the loader reports a library after the ones it imports, so the
    DLL's fresh imports are the libraries reported between the previous
    plug-in, NSIS's System, and the DLL)."""
    env = dict(os.environ, WINEDEBUG="+loaddll")
    _, err = run([wine_run, installer, "/S"], env=env)
    loaded = re.findall(r'loaddll:build_module Loaded L"([^"]*)" at \w+: (\w+)', err)
    names = [(path.replace("\\\\", "\\").split("\\")[-1].lower(), kind) for path, kind in loaded]
    ours = max(i for i, (n, _) in enumerate(names) if n == "pluvex2.dll")
    system = max(i for i, (n, _) in enumerate(names[:ours]) if n == "system.dll")
    before = sorted(set(n for n, kind in names[:system] if kind == "builtin"))
    added = [n for n, _ in names[system + 1:ours]]
    return before, added


class Installer:
    def __init__(self, name, work, plugin, export, arg=None, preload=None):
        self.name, self.export, self.arg = name, export, arg
        self.exe = os.path.join(work, name + ".exe")
        self.results = os.path.join(work, name + ".txt")
        self.defines = ["-DOUTFILE=" + self.exe, "-DRESULTS=" + windows_path(self.results),
                        "-DPLUGIN=" + plugin, "-DEXPORT=" + export]
        if arg is not None:
            self.defines.append("-DARG=" + arg)
        if preload:
            self.defines.append("-DPRELOAD=" + preload)
        self.first, self.per_call, self.answer = [], [], None

    def build(self, common, script, repeat):
        run(["makensis", "-V2"] + common + self.defines + ["-DREPEAT=%d" % repeat, script])

    def run(self, wine_run, repeat, keep):
        if os.path.exists(self.results):
            os.remove(self.results)
        run([wine_run, self.exe, "/S"])
        with open(self.results, encoding="latin-1") as f:
            values = dict(line.strip().split("=", 1) for line in f if "=" in line)
        hz = int(values["frequency"])
        start, first, loop = int(values["start"]), int(values["first"]), int(values["loop"])
        self.answer = values.get("result", "")
        if keep:
            self.first.append((first - start) * 1000.0 / hz)
            self.per_call.append((loop - first) * 1e6 / hz / repeat)


def median(v):
    return statistics.median(v) if v else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="the Windows build folder")
    ap.add_argument("--target", default="x86-unicode")
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--repeat", type=int, default=200, help="calls after the first")
    args = ap.parse_args()

    here = os.path.dirname(os.path.abspath(__file__))
    bench = os.path.join(args.build, "bench", "wine")
    work = os.path.abspath(os.path.join(bench, "host"))
    os.makedirs(work, exist_ok=True)
    dll = os.path.join(args.build, "dist", args.target, "Pluvex2.dll")
    floor = os.path.join(bench, "plugins", args.target, "Floor.dll")
    wine_run = os.path.abspath(args.wine_run)
    subprocess.run([os.path.join(os.path.dirname(wine_run), "wine-prefix"), "start"], check=True)

    common = ["-XTarget " + args.target,
              "-X!addplugindir /%s %s" % (args.target, os.path.dirname(os.path.abspath(dll))),
              "-X!addplugindir /%s %s" % (args.target, os.path.dirname(os.path.abspath(floor)))]
    script = os.path.join(here, "host_call.nsi")
    preload = os.path.join(work, "preload.nsh")
    installers = [
        Installer("floor", work, "Floor", "Echo", "abc"),
        Installer("urlencode", work, "Pluvex2", "UrlEncode", "abc"),
        Installer("curtime", work, "Pluvex2", "GetCurTime"),
        Installer("preloaded", work, "Pluvex2", "UrlEncode", "abc", preload),
    ]
    by = {inst.name: inst for inst in installers}
    by["urlencode"].build(common, script, args.repeat)
    installed, added = traced_loads(wine_run, by["urlencode"].exe)
    with open(preload, "w") as f:
        for m in added:
            f.write("System::Call 'kernel32::LoadLibraryW(w \"%s\") p .r7'\n" % m)
    for inst in installers:
        inst.build(common, script, args.repeat)

    # Shuffled rounds; the first warms the caches and is not kept.
    for i in range(args.runs + 1):
        order = installers[:]
        random.shuffle(order)
        for inst in order:
            inst.run(wine_run, args.repeat, keep=i > 0)
    if by["floor"].answer != "abc" or by["urlencode"].answer != "abc" or len(by["curtime"].answer) != 17:
        sys.exit("unexpected answers: " + ", ".join("%s=%r" % (i.name, i.answer) for i in installers))

    # The load and the calls without the extraction, in fresh processes
    # that have loaded what the installer had.
    loads = {"Pluvex2": [], "Floor": []}
    for i in range(args.runs + 1):
        for name, path, call in (("Pluvex2", dll, ["UrlEncode", "abc"]), ("Floor", floor, ["Echo", "abc"])):
            out, _ = run([wine_run, os.path.join(bench, "load_call.exe"), "--preload=" + ",".join(installed),
                          windows_path(path)] + call)
            fields = dict(f.split("=", 1) for f in out.split())
            if i > 0:
                loads[name].append((float(fields["load"]), float(fields["first"]), float(fields["second"])))

    fl = by["floor"]
    print("Host benchmark, %s (medians of %d runs; ours / floor)" % (args.target, args.runs))
    print()
    print("| figure | ours | floor | ratio |")
    print("|---|---|---|---|")
    for inst in (by["urlencode"], by["curtime"]):
        print("| one call, `%s` (installer loop) | %.1f µs | %.1f µs | %.2fx |"
              % (inst.export, median(inst.per_call), median(fl.per_call),
                 median(inst.per_call) / median(fl.per_call)))
    for inst, label in ((by["urlencode"], "first call (extract, load, call)"),
                        (by["preloaded"], "first call, its own imports loaded before")):
        print("| %s | %.2f ms | %.2f ms | %.2fx |"
              % (label, median(inst.first), median(fl.first), median(inst.first) / median(fl.first)))
    for k, label in enumerate(("load alone (LoadLibrary, fresh process)", "first call after the load",
                               "second call")):
        ours = median([x[k] for x in loads["Pluvex2"]])
        base = median([x[k] for x in loads["Floor"]])
        print("| %s | %.3f ms | %.3f ms | %.2fx |" % (label, ours, base, ours / base if base else float("nan")))
    print()
    print("Libraries the DLL's load adds to the installer: %s" % (", ".join(added) or "none"))
    print("Files: Pluvex2.dll %d bytes, Floor.dll %d bytes" % (os.path.getsize(dll), os.path.getsize(floor)))
    print()
    for program in ("process_bench.exe", "getuserid_first_call.exe"):
        sys.stdout.write(run([wine_run, os.path.join(bench, program), windows_path(dll)])[0])


if __name__ == "__main__":
    main()
