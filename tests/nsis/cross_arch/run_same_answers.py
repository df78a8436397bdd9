#!/usr/bin/env python3
"""Runs tests/nsis/cross_arch/same_answers.nsi built for x86-unicode (with the
x86 build's plug-in) and for amd64-unicode (with this build's) in the same
64-bit prefix, and checks that both give the answers of the x86 plug-in:

- the machine-wide browser key is read from the 32-bit registry view (a
  decoy in the 64-bit view must not be seen);
- the per-user uninstall and Run keys, shared by both views, are the ones
  each plug-in reads and cleans;
- the browser's 32-bit tray window gets the same copy-data records, whether
  the sender is 32- or 64-bit, another program's tray window none, and a
  32-bit window named by its handle as text gets the progress record;
- the browser's folder is a per-machine program folder, from which both,
  elevated as every installer under Wine, start its program: the 64-bit
  Program Files for the 32-bit plug-in (which the system's folder ids
  name only as Program Files (x86)), Program Files (x86) for the 64-bit
  one;
- processes of either word size are found by their module paths.

Exit code 77 (a skip) when the x86 build is missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

# The modules imported here stay uncompiled: nothing is written into the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import nsis_run  # noqa: E402
from nsis_run import windows_path  # noqa: E402

SKIP = 77
FLARN_KEY = r"HKLM\SOFTWARE\Zorvi\Flarn"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Flarn"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


# The browser's folders of this test, per target, below the prefix's
# per-machine program folders.
MACHINE_FOLDERS = {
    "x86-unicode": "Program Files\\PvxCrossArch",
    "amd64-unicode": "Program Files (x86)\\PvxCrossArch",
}


def machine_folder(target):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *MACHINE_FOLDERS[target].split("\\"))


class Runner:
    def __init__(self, wine_run, work):
        self.wine_run = wine_run
        self.work = work
        self.background = []

    def wine(self, *args, check=True):
        rc = nsis_run.run(self.wine_run, args, os.path.join(self.work, "wine.log"), timeout=300)
        if check and rc != 0:
            raise RuntimeError("failed: %s" % " ".join(args))

    def reg_add(self, key, name, data, view):
        self.wine("reg", "add", key, "/v", name, "/d", data, "/f", "/reg:" + view)

    def reg_delete(self, key, view, name=None):
        args = ["reg", "delete", key] + (["/v", name] if name else []) + ["/f", "/reg:" + view]
        self.wine(*args, check=False)

    def start(self, program, *args):
        """Starts a program in the prefix and leaves it running."""
        p = nsis_run.start(self.wine_run, [program, *args],
                           log=os.path.join(self.work, "background.log"))
        self.background.append((p, os.path.basename(program)))
        return p

    def stop_all(self):
        for p, name in self.background:
            if p.poll() is None:
                self.wine("taskkill", "/f", "/im", name, check=False)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.background = []


def read_lines(path):
    """The stand-ins' records (UTF-8)."""
    return nsis_run.read_text(path, "utf-8", errors="replace")


def wait_for_line(path, prefix, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for line in read_lines(path):
            if line.startswith(prefix):
                return line
        time.sleep(0.05)
    return None


def payload_hex(text_units):
    return "".join("%02x" % b for b in text_units.encode("utf-16-le"))


def run_one(runner, target, plugins, x86_helpers, x64_helpers, script, include_dir, work):
    """Builds and runs the installer for one target; returns (results, failures)."""
    failures = []
    scratch = os.path.join(work, target)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "scratch"))
    install = os.path.join(machine_folder(target), "App")
    install_windows = "C:\\" + MACHINE_FOLDERS[target] + "\\App"
    shutil.rmtree(install, ignore_errors=True)
    os.makedirs(install)
    doctor = os.path.join(install, "Flarn.exe")
    # Every stand-in is a 32-bit program except IDLE64.
    shutil.copy(os.path.join(x86_helpers, "pvx_fake_browser.exe"), doctor)
    os.makedirs(os.path.join(scratch, "Browser"))
    browser_tray = os.path.join(scratch, "Browser", "Flarn.exe")
    shutil.copy(os.path.join(x86_helpers, "pvx_fake_browser.exe"), browser_tray)
    tray = os.path.join(scratch, "pvx_cross_tray.exe")
    shutil.copy(os.path.join(x86_helpers, "pvx_fake_browser.exe"), tray)
    idle32 = os.path.join(scratch, "pvx_cross_idle32.exe")
    shutil.copy(os.path.join(x86_helpers, "pvx_idle.exe"), idle32)
    idle64 = os.path.join(scratch, "pvx_cross_idle64.exe")
    shutil.copy(os.path.join(x64_helpers, "pvx_idle.exe"), idle64)

    # The browser's key: the real one in the 32-bit view, a decoy in the
    # 64-bit one; per-user keys written through the 32-bit view.
    runner.reg_add(FLARN_KEY, "MainTn", "main-view32", "32")
    runner.reg_add(FLARN_KEY, "MainTn", "decoy-view64", "64")
    runner.reg_add(UNINSTALL_KEY, "InstallDir", install_windows, "32")
    runner.reg_add(RUN_KEY, "PvxCrossArchOld", '"C:\\Apps\\Flarn\\Flarn.exe" --auto', "32")
    runner.reg_add(RUN_KEY, "PvxCrossArchKeep", "Flarn.exe --auto", "32")

    tray_record = os.path.join(scratch, "tray.txt")
    browser_record = os.path.join(scratch, "browser_tray.txt")
    # The browser's tray window, and another program's of the same class
    # (the progress receiver, which must outlive QuitOldFlarn).
    runner.start(browser_tray, "--tray", "--record=" + windows_path(browser_record))
    runner.start(tray, "--tray", "--progress", "--record=" + windows_path(tray_record))
    runner.start(idle32, "60000")
    runner.start(idle64, "60000")
    window = wait_for_line(tray_record, "window progress ")
    if (not wait_for_line(tray_record, "ready") or window is None
            or not wait_for_line(browser_record, "ready")):
        return {}, ["%s: the 32-bit tray stand-in did not start" % target]
    handle = window.split()[-1]
    time.sleep(0.5)  # the idle programs have started by now

    results = os.path.join(scratch, "results.txt")
    installer = os.path.join(scratch, "same_answers-%s.exe" % target)
    try:
        nsis_run.build(script, installer, plugins, target, include_dirs=[include_dir], defines=[
            "RESULTS=" + windows_path(results),
            "TESTDIR=" + windows_path(os.path.join(scratch, "scratch")),
            "HELPERS=" + windows_path(x64_helpers),
            "TRAY=" + windows_path(tray), "IDLE32=" + windows_path(idle32),
            "IDLE64=" + windows_path(idle64), "INSTALL=" + windows_path(install),
            "HANDLE=" + handle])
    except nsis_run.BuildError as e:
        return {}, ["%s: %s" % (target, e)]
    nsis_run.run_installer(runner.wine_run, [installer, "/S"], os.path.join(runner.work, "wine.log"),
                           lambda: not nsis_run.read_results(results, errors="replace"),
                           timeout=300)

    got = nsis_run.labels(nsis_run.read_results(results, errors="replace"))
    tray_lines = read_lines(tray_record)
    # What the trays' records and the started doctor show, as results too.
    quit_payload = ("START\0" + install_windows + "\\Flarn.exe\0\"" + install_windows
                    + "\" --update-relaunch\0")
    got["tray-copydata"] = "yes" if (
        "copydata tray data=0 bytes=%d sender=0 hex=%s" % (len(quit_payload) * 2,
                                                           payload_hex(quit_payload))
        in read_lines(browser_record)) else "no"
    got["other-tray-copydata"] = "yes" if any(
        line.startswith("copydata tray ") for line in tray_lines) else "no"
    got["progress-record"] = "yes" if any(
        line.startswith("copydata progress data=10001 bytes=8 ")
        and line.endswith("hex=2d00000000000000") for line in tray_lines) else "no"
    doctor_lines = read_lines(doctor + ".txt")
    got["doctor"] = doctor_lines[0] if doctor_lines else "(not started)"
    for p, name in runner.background:
        try:
            p.wait(timeout=10)
            got["ended-" + name] = "yes"
        except subprocess.TimeoutExpired:
            got["ended-" + name] = "no"
    runner.stop_all()
    want = {
        "preinst": "main-view32",
        "run-old": "(missing)",
        "run-keep": "Flarn.exe --auto",
        "progress": "success",
        "kill-idle32": "success",
        "kill-idle64": "success",
        "kill-tray": "success",
        "sentinel": "pvx-sentinel",
        "tray-copydata": "yes",
        "other-tray-copydata": "no",
        "progress-record": "yes",
        "doctor": 'cmdline "%s"--kill-from-doctor' % (install_windows + "\\Flarn.exe"),
        "ended-Flarn.exe": "yes",
        "ended-pvx_cross_tray.exe": "yes",
        "ended-pvx_cross_idle32.exe": "yes",
        "ended-pvx_cross_idle64.exe": "yes",
    }
    failures += nsis_run.compare_labels(got, want, target)
    return got, failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script", required=True)
    ap.add_argument("--x86-build", required=True, help="the x86 build folder (build/windows)")
    ap.add_argument("--plugins", required=True, help="this build's dist folder")
    ap.add_argument("--helpers", required=True, help="this build's helper programs")
    ap.add_argument("--work", required=True)
    ap.add_argument("--wine-run", required=True)
    args = ap.parse_args()

    x86_plugins = os.path.join(args.x86_build, "dist")
    x86_helpers = os.path.join(args.x86_build, "tests", "wine", "bin")
    needed = [os.path.join(x86_plugins, "x86-unicode", "Pluvex2.dll"),
              os.path.join(x86_helpers, "pvx_fake_browser.exe"),
              os.path.join(x86_helpers, "pvx_idle.exe")]
    missing = [p for p in needed if not os.path.exists(p)]
    if missing:
        print("SKIP: build the windows preset first; missing %s" % ", ".join(missing))
        return SKIP

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    runner = Runner(args.wine_run, work)
    include_dir = os.path.dirname(os.path.dirname(os.path.abspath(args.script)))
    failures = []
    answers = {}
    try:
        for target, plugins in (("x86-unicode", x86_plugins), ("amd64-unicode", args.plugins)):
            got, f = run_one(runner, target, os.path.abspath(plugins), x86_helpers,
                             os.path.abspath(args.helpers), os.path.abspath(args.script),
                             include_dir, work)
            answers[target] = got
            failures += f
    finally:
        runner.stop_all()
        runner.reg_delete(FLARN_KEY, "32")
        runner.reg_delete(FLARN_KEY, "64")
        runner.reg_delete(UNINSTALL_KEY, "32")
        for target in MACHINE_FOLDERS:
            shutil.rmtree(machine_folder(target), ignore_errors=True)
        for name in ("PvxCrossArchOld", "PvxCrossArchKeep"):
            runner.reg_delete(RUN_KEY, "32", name)
    for target, got in answers.items():
        print("%s:" % target)
        for label in sorted(got):
            print("  %s=%s" % (label, got[label]))
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        return 1
    print("PASS: both plug-ins gave the same answers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
