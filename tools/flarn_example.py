#!/usr/bin/env python3
"""Builds the Flarn example installer and plays a user's story with it under
Wine: install (reporting progress to a launcher's window), start Flarn,
install again over the running browser, refuse an older setup, uninstall.
It prints every run's step log (the installer's own log, as written by
InitLog/WriteLog); with --check it also checks what each run left behind
and fails on the first difference.

  flarn_example.py --example DIR --plugins DIR --include DIR --out DIR
                   --wine-run tools/wine-run [--payload DIR] [--target T] [--pages] [--check]

--plugins names the folder holding <target>/Pluvex2.dll (the target is
x86-unicode unless --target amd64-unicode says otherwise), --include the one
holding Pluvex2.nsh: the build uses only these (through !addplugindir and
!addincludedir). --pages goes through the installer's and uninstaller's
pages (each page presses its own Next) instead of running silently.
WINEPREFIX names the prefix.
"""
import argparse
import getpass
import os
import re
import shutil
import subprocess
import sys
import time

UNINST_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Flarn"
FLARN_KEY = r"HKCU\Software\Zorvi\Flarn"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
OLD_VERSION = "2.0.0.0"
LOG_LINE = re.compile(r"^\S+ (\d\d:\d\d:\d\d)\.\d+ \d+ \[[^\]]*\] \{[^}]*\} (.*)$")


class Failure(Exception):
    pass


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Story:
    def __init__(self, args):
        self.a = args
        self.out = os.path.abspath(args.out)
        self.instdir = os.path.join(self.out, "Flarn")
        self.logs = os.path.join(self.out, "logs")
        self.background = []
        prefix = os.environ["WINEPREFIX"]
        self.desktop = os.path.join(prefix, "drive_c", "users", getpass.getuser(), "Desktop")

    # -- helpers ------------------------------------------------------------
    def check(self, ok, what):
        if self.a.check and not ok:
            raise Failure(what)

    def makensis(self, outfile, *defines):
        cmd = ["makensis", "-V2", "-INPUTCHARSET", "UTF8",
               "-DPVX_TARGET=" + self.a.target,
               "-X!addplugindir /%s %s" % (self.a.target, os.path.join(self.a.plugins, self.a.target)),
               "-X!addincludedir %s" % self.a.include,
               "-DOUTFILE=%s" % outfile]
        if self.a.payload:
            cmd.append("-DPAYLOAD=%s" % self.a.payload)
        cmd += ["-D" + d for d in defines]
        cmd.append(os.path.join(self.a.example, "Flarn.nsi"))
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            raise Failure("makensis failed:\n" + r.stdout + r.stderr)

    def wine(self, *cmd, timeout=180):
        r = subprocess.run([self.a.wine_run] + list(cmd), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=timeout)
        return r.returncode

    def start(self, *cmd):
        # Straight under wine, on no descriptor of ours: it keeps running.
        p = subprocess.Popen(["wine"] + list(cmd), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.background.append(p)
        return p

    def reg_value(self, key, name):
        """The value's data as reg prints it, or None when it is not there."""
        r = subprocess.run([self.a.wine_run, "reg", "query", key, "/v", name],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if r.returncode != 0:
            return None
        for line in r.stdout.splitlines():
            parts = line.split(None, 2)
            if len(parts) >= 2 and parts[0] == name and parts[1].startswith("REG_"):
                return parts[2].strip() if len(parts) > 2 else ""
        return None

    @staticmethod
    def wait_for(predicate, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if predicate():
                return True
            time.sleep(0.2)
        return predicate()

    @staticmethod
    def lines(path):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def steps(self, log):
        try:
            with open(log, "rb") as f:
                text = f.read().decode("utf-16-le", errors="replace").lstrip("\ufeff")
        except FileNotFoundError:
            return []
        out = []
        for line in text.splitlines():
            m = LOG_LINE.match(line)
            if m and m.group(2) != "log system inited.":
                out.append(m.group(2))
        return out

    def show(self, title, rc, log):
        steps = self.steps(log)
        print("== %s: exit code %s" % (title, rc))
        for s in steps:
            print("   " + s)
        return steps

    def setup_args(self, log, silent):
        args = ["/S"] if silent else []
        return args + ["handle=%s" % self.launcher_window, "/log=%s" % winpath(log),
                       "/D=%s" % winpath(self.instdir)]

    # -- the story ----------------------------------------------------------
    def clean(self):
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.logs)
        for key in (UNINST_KEY, FLARN_KEY):
            self.wine("reg", "delete", key, "/f")
        self.wine("reg", "delete", RUN_KEY, "/v", "Flarn", "/f")
        for name in ("Flarn.lnk",):
            path = os.path.join(self.desktop, name)
            if os.path.exists(path):
                os.remove(path)

    def build(self):
        defines = ["PVX_AUTO_NEXT"] if self.a.pages else []
        self.setup = os.path.join(self.out, "Flarn-setup.exe")
        self.old_setup = os.path.join(self.out, "Flarn-old-setup.exe")
        self.makensis(self.setup, *defines)
        self.makensis(self.old_setup, "FLARN_VERSION=" + OLD_VERSION)
        print("Built %s and an older setup (%s)" % (self.setup, OLD_VERSION))

    def start_launcher(self):
        # The program that starts a setup and shows its progress: the
        # stand-in's progress receiver, under a name of its own.
        exe = os.path.join(self.out, "launcher", "pvx_launcher.exe")
        os.makedirs(os.path.dirname(exe))
        shutil.copy(os.path.join(self.a.payload or os.path.join(self.a.example, "payload"),
                                 "Flarn.exe"), exe)
        self.launcher_record = os.path.join(self.out, "launcher.txt")
        self.start(exe, "--progress", "--record=" + winpath(self.launcher_record))
        window = []

        def ready():
            for line in self.lines(self.launcher_record):
                if line.startswith("window progress "):
                    window.append(line.split()[2])
                    return True
            return False

        if not self.wait_for(ready, 20):
            raise Failure("the launcher's progress window did not appear")
        self.launcher_window = window[0]

    def busy(self):
        """A second setup leaves while another one is open or running."""
        exe = os.path.join(self.out, "launcher", "pvx_launcher.exe")
        cases = [("--title=Flarn Setup", "window titled", "a setup window is open",
                  "another setup window is open: raised it instead")]
        if not self.a.pages:
            # The wait for the other setup takes its full 10 s.
            cases.append(("--mutex=Local\\ZorviFlarnSetup", "mutex 0", "another setup runs",
                          "another setup is still running: giving up"))
        for n, (switch, ready, title, step) in enumerate(cases):
            record = os.path.join(self.out, "busy%d.txt" % n)
            other = self.start(exe, switch, "--record=" + winpath(record))
            if not self.wait_for(lambda: any(l.startswith(ready) for l in self.lines(record)), 20):
                raise Failure("the stand-in for the other setup did not start")
            log = os.path.join(self.logs, "busy%d.log" % n)
            rc = self.wine(self.setup, *self.setup_args(log, True))
            steps = self.show("a setup while %s" % title, rc, log)
            other.kill()
            other.wait()
            self.check(rc == 4 and step in steps, "%s: exit code %s" % (title, rc))
            self.check(not os.path.exists(self.instdir), "%s: installed anyway" % title)

    def progress_received(self):
        values = []
        for line in self.lines(self.launcher_record):
            m = re.match(r"copydata progress data=10001 bytes=8 sender=\d+ hex=([0-9a-f]{16})$", line)
            if m:
                values.append(int.from_bytes(bytes.fromhex(m.group(1)[:8]), "little", signed=True))
        return values

    def install(self, title, log, silent):
        rc = self.wine(self.setup, *self.setup_args(log, silent))
        steps = self.show(title, rc, log)
        self.check(rc == 0, "%s: exit code %s" % (title, rc))
        self.check(any(s.endswith(" installed") for s in steps), "%s: no 'installed' step" % title)
        for name in ("Flarn.exe", "uninstall.exe", "browserconfig"):
            self.check(os.path.exists(os.path.join(self.instdir, name)), "%s: no %s" % (title, name))
        self.check(self.reg_value(UNINST_KEY, "InstallDir") == winpath(self.instdir),
                   "%s: InstallDir is %r" % (title, self.reg_value(UNINST_KEY, "InstallDir")))
        self.check(os.path.exists(os.path.join(self.desktop, "Flarn.lnk")),
                   "%s: no desktop shortcut" % title)
        run = self.reg_value(RUN_KEY, "Flarn") or ""
        self.check(run.startswith('"%s\\Flarn.exe"' % winpath(self.instdir)),
                   "%s: start-up entry %r" % (title, run))
        self.check(self.reg_value(FLARN_KEY, "Tn"), "%s: no enciphered channel" % title)
        return steps

    def run(self):
        self.clean()
        self.build()
        self.start_launcher()
        self.busy()

        logs = self.logs
        steps = self.install("install" + (" through the pages" if self.a.pages else ", silent"),
                             os.path.join(logs, "install.log"), not self.a.pages)
        got = self.progress_received()
        print("   the launcher received progress %s" % got)
        self.check(got[:1] == [0] and got[-1:] == [100] and got == sorted(got),
                   "progress received: %s" % got)
        if self.a.pages:
            pages = [s for s in steps if s.startswith("page: ")]
            with open(os.path.join(self.a.example, "licence.txt"), encoding="utf-8") as f:
                title = f.readline().strip()
            self.check(len(pages) == 3 and pages[0] == 'page: licence, beginning "%s"' % title,
                       "pages shown: %s" % pages)

        # The user starts Flarn; the next setup must close it first.
        record = os.path.join(self.instdir, "Flarn.exe.txt")
        self.start(os.path.join(self.instdir, "Flarn.exe"))
        if not self.wait_for(lambda: "ready" in self.lines(record), 20):
            raise Failure("the installed Flarn did not start")
        print("== Flarn.exe started (as the user would)")
        steps = self.install("install again, over the running Flarn",
                             os.path.join(logs, "reinstall.log"), not self.a.pages)
        told = self.lines(record)
        print("   Flarn.exe recorded: %s" % ", ".join(l for l in told if not l.startswith(("cmdline", "show"))))
        self.check("Flarn closed" in steps, "the running Flarn was not closed")
        self.check("message main 1124 0 0" in told and "exiting" in told,
                   "Flarn got no close request: %s" % told)

        log = os.path.join(logs, "downgrade.log")
        rc = self.wine(self.old_setup, *self.setup_args(log, True))
        steps = self.show("an older setup (%s)" % OLD_VERSION, rc, log)
        self.check(rc == 3, "downgrade: exit code %s" % rc)
        self.check(any("not downgrading" in s for s in steps), "downgrade: no refusal step")
        self.check(os.path.exists(os.path.join(self.instdir, "Flarn.exe")), "downgrade removed Flarn")

        log = os.path.join(logs, "uninstall.log")
        args = ([] if self.a.pages else ["/S"]) + ["/log=%s" % winpath(log)]
        # The uninstaller hands over to a copy of itself in the temporary
        # folder and ends at once; the copy removes the folder.
        rc = self.wine(os.path.join(self.instdir, "uninstall.exe"), *args)
        gone = self.wait_for(lambda: not os.path.exists(self.instdir) and os.path.exists(log), 60)
        time.sleep(0.5)
        self.show("uninstall" + (" through the pages" if self.a.pages else ", silent"), rc, log)
        self.check(rc == 0 and gone, "uninstall: exit code %s, folder gone %s" % (rc, gone))
        for key, name in ((UNINST_KEY, "InstallDir"), (FLARN_KEY, "Tn"), (RUN_KEY, "Flarn")):
            self.check(self.reg_value(key, name) is None, "uninstall left %s\\%s" % (key, name))
        self.check(not os.path.exists(os.path.join(self.desktop, "Flarn.lnk")),
                   "uninstall left the desktop shortcut")

    def stop(self):
        for p in self.background:
            if p.poll() is None:
                p.kill()
                p.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--payload")
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--target", default="x86-unicode", help="or amd64-unicode")
    parser.add_argument("--pages", action="store_true")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    # makensis works in the script's folder: every path must stand alone.
    for name in ("example", "payload", "plugins", "include", "wine_run"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    story = Story(args)
    try:
        story.run()
    except (Failure, subprocess.TimeoutExpired) as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        story.stop()
    if story.a.check:
        print("All checks passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
