#!/usr/bin/env python3
"""Builds the Flarn example installer and plays a user's story with it under
Wine: install (reporting progress to a launcher's window), start Flarn,
install again over the running browser, refuse an older setup, uninstall.
It prints every run's step log (the installer's own log, as written by
InitLog/WriteLog). tests/release/check_example.py plays the same story and
checks what each scene left behind.

  flarn_example.py --example DIR --plugins DIR --include DIR --out DIR
                   --wine-run tools/wine-run [--payload DIR] [--target T] [--pages]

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

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The modules imported here stay uncompiled: nothing is written into the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "nsis"))
import nsis_run  # noqa: E402
from nsis_run import windows_path as winpath  # noqa: E402

UNINST_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Flarn"
FLARN_KEY = r"HKCU\Software\Zorvi\Flarn"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
OLD_VERSION = "2.0.0.0"
LOG_LINE = re.compile(r"^\S+ (\d\d:\d\d:\d\d)\.\d+ \d+ \[[^\]]*\] \{[^}]*\} (.*)$")


class StoryError(Exception):
    """The story cannot go on (a build failed, a program did not start)."""


class Scene:
    """One part of the story, as it ended: `name` says which part; the run's
    title, exit code and step log, and what else the part observed."""

    def __init__(self, name, title, rc=None, steps=(), **facts):
        self.name, self.title, self.rc, self.steps = name, title, rc, list(steps)
        self.__dict__.update(facts)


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
    def makensis(self, outfile, *defines):
        defines = ["PVX_TARGET=" + self.a.target] + (
            ["PAYLOAD=" + self.a.payload] if self.a.payload else []) + list(defines)
        try:
            # Flarn.nsi sets its own Target from PVX_TARGET.
            nsis_run.build(os.path.join(self.a.example, "Flarn.nsi"), outfile, self.a.plugins,
                           self.a.target, include_dirs=[self.a.include], defines=defines,
                           set_target=False)
        except nsis_run.BuildError as e:
            raise StoryError(str(e))

    def wine(self, *cmd, timeout=180):
        return nsis_run.run(self.a.wine_run, cmd, os.path.join(self.out, "wine.log"), timeout)

    def run_setup(self, exe, log, silent):
        """A setup with its log at `log`; one that aborted before it opened
        its log (the plug-ins folder race, see nsis_run) runs again."""
        return nsis_run.run_installer(
            self.a.wine_run, [exe, *self.setup_args(log, silent)],
            os.path.join(self.out, "wine.log"), lambda: not os.path.exists(log), 180)

    def start(self, *cmd):
        # Straight under wine, so that ending our process ends the program.
        p = nsis_run.start(self.a.wine_run, cmd, direct=True)
        self.background.append(p)
        return p

    def reg_value(self, key, name):
        """The value's data as reg prints it, or None when it is not there."""
        rc, text = nsis_run.output(self.a.wine_run, ["reg", "query", key, "/v", name])
        if rc != 0:
            return None
        for line in text.splitlines():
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

    def progress_received(self):
        values = []
        for line in self.lines(self.launcher_record):
            m = re.match(r"copydata progress data=10001 bytes=8 sender=\d+ hex=([0-9a-f]{16})$", line)
            if m:
                values.append(int.from_bytes(bytes.fromhex(m.group(1)[:8]), "little", signed=True))
        return values

    # -- the parts of the story --------------------------------------------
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
            raise StoryError("the launcher's progress window did not appear")
        self.launcher_window = window[0]

    def busy(self):
        """A second setup leaves while another one is open or running."""
        exe = os.path.join(self.out, "launcher", "pvx_launcher.exe")
        cases = [("window", "--title=Flarn Setup", "window titled", "a setup window is open")]
        if not self.a.pages:
            # The wait for the other setup takes its full 10 s.
            cases.append(("mutex", "--mutex=Local\\ZorviFlarnSetup", "mutex 0",
                          "another setup runs"))
        for n, (other_kind, switch, ready, title) in enumerate(cases):
            record = os.path.join(self.out, "busy%d.txt" % n)
            other = self.start(exe, switch, "--record=" + winpath(record))
            if not self.wait_for(lambda: any(l.startswith(ready) for l in self.lines(record)), 20):
                raise StoryError("the stand-in for the other setup did not start")
            log = os.path.join(self.logs, "busy%d.log" % n)
            rc = self.run_setup(self.setup, log, True)
            steps = self.show("a setup while %s" % title, rc, log)
            other.kill()
            other.wait()
            yield Scene("busy", title, rc, steps, other=other_kind)

    def install(self, name, title, log, silent):
        rc = self.run_setup(self.setup, log, silent)
        return Scene(name, title, rc, self.show(title, rc, log))

    def play(self):
        """Plays the story, yielding each scene as it ends."""
        self.clean()
        self.build()
        self.start_launcher()
        yield from self.busy()

        logs = self.logs
        scene = self.install("install",
                             "install" + (" through the pages" if self.a.pages else ", silent"),
                             os.path.join(logs, "install.log"), not self.a.pages)
        scene.progress = self.progress_received()
        print("   the launcher received progress %s" % scene.progress)
        yield scene

        # The user starts Flarn; the next setup must close it first.
        record = os.path.join(self.instdir, "Flarn.exe.txt")
        self.start(os.path.join(self.instdir, "Flarn.exe"))
        if not self.wait_for(lambda: "ready" in self.lines(record), 20):
            raise StoryError("the installed Flarn did not start")
        print("== Flarn.exe started (as the user would)")
        scene = self.install("reinstall", "install again, over the running Flarn",
                             os.path.join(logs, "reinstall.log"), not self.a.pages)
        scene.flarn_record = self.lines(record)
        print("   Flarn.exe recorded: %s" % ", ".join(
            l for l in scene.flarn_record if not l.startswith(("cmdline", "show"))))
        yield scene

        log = os.path.join(logs, "downgrade.log")
        rc = self.run_setup(self.old_setup, log, True)
        title = "an older setup (%s)" % OLD_VERSION
        yield Scene("downgrade", title, rc, self.show(title, rc, log))

        log = os.path.join(logs, "uninstall.log")
        args = ([] if self.a.pages else ["/S"]) + ["/log=%s" % winpath(log)]
        # The uninstaller hands over to a copy of itself in the temporary
        # folder and ends at once; the copy removes the folder.
        rc = self.wine(os.path.join(self.instdir, "uninstall.exe"), *args)
        gone = self.wait_for(lambda: not os.path.exists(self.instdir) and os.path.exists(log), 60)
        time.sleep(0.5)
        title = "uninstall" + (" through the pages" if self.a.pages else ", silent")
        yield Scene("uninstall", title, rc, self.show(title, rc, log), folder_gone=gone)

    def stop(self):
        for p in self.background:
            if p.poll() is None:
                p.kill()
                p.wait()


def arguments(parser=None):
    parser = parser or argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--payload")
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--target", default="x86-unicode", help="or amd64-unicode")
    parser.add_argument("--pages", action="store_true")
    args = parser.parse_args()
    # makensis works in the script's folder: every path must stand alone.
    for name in ("example", "payload", "plugins", "include", "wine_run"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    return args


def tell(story, after_scene=lambda story, scene: None):
    """Plays the story; after_scene sees each scene before the next begins
    and may end the story by raising. Returns the exit code."""
    try:
        for scene in story.play():
            after_scene(story, scene)
    except (StoryError, subprocess.TimeoutExpired) as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        story.stop()
    return 0


if __name__ == "__main__":
    sys.exit(tell(Story(arguments())))
