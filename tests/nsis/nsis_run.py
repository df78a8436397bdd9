"""Building an installer with makensis, running it under Wine and reading
what it wrote: the one way every installer test and the example do it.

- build(): makensis with the plug-in folder of one target, include folders
  and defines; raises BuildError with makensis's output when it fails.
- run() / output() / start(): a program under Wine with its output going to
  a file, never to a pipe of ours: Wine's background processes (explorer,
  services) keep the descriptors of the program that started them, so a
  pipe would stay open long after the program ended; run_installer(): an
  installer, run again when it lost the plug-ins folder race (see there).
- read_results(), read_expectation(), compare(), compare_labels(): the
  UTF-16LE "label=value" lines the test harness (harness.nsh) writes,
  against an expectation.

Expectation lines: "label=value" must match exactly, "label~=regex" must
match the whole value; lines starting with '#' are comments.
"""
import os
import re
import subprocess
import tempfile

# The include folder of the author's macros (Pluvex2.nsh).
REPO_INCLUDE = os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "include"))


class BuildError(Exception):
    """makensis refused the script; the message holds what it printed."""


def windows_path(path):
    """The path as a Windows program in the prefix sees it (Wine's Z: drive)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def build(script, outfile, plugins, target="x86-unicode", include_dirs=(), defines=(),
          set_target=True, cwd=None):
    """Builds `script` into `outfile` with the plug-in in `plugins`/<target>
    and returns what makensis printed (its warnings among it).

    `defines` are "NAME" or "NAME=value" texts. With set_target the target is
    set before the script's first line; a script that sets its own Target
    (from a PVX_TARGET define) passes set_target=False. makensis works in
    `cwd` (the caller's folder by default): a script's relative OutFile
    lands there.
    """
    cmd = ["makensis", "-V2", "-INPUTCHARSET", "UTF8",
           "-X!addplugindir /%s %s" % (target, os.path.join(os.path.abspath(plugins), target))]
    if set_target:
        cmd.append("-XTarget " + target)
    cmd += ["-X!addincludedir " + d for d in include_dirs]
    cmd += ["-D" + d for d in defines]
    cmd += ["-DOUTFILE=" + outfile, script]
    r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, cwd=cwd)
    if r.returncode != 0:
        raise BuildError("makensis could not build %s\n%s%s" % (script, r.stdout, r.stderr))
    return r.stdout + r.stderr


def run(wine_run, args, log, timeout=600):
    """Runs a Windows program (args[0]) to its end; output is appended to
    the file `log`. Returns the exit code."""
    with open(log, "ab") as f:
        return subprocess.run([wine_run] + list(args), stdin=subprocess.DEVNULL, stdout=f,
                              stderr=subprocess.STDOUT, timeout=timeout).returncode


# NSIS makes an installer's plug-ins folder in the shared temporary folder:
# it asks the system for a unique file name, deletes that file and makes a
# folder of the name. Installers that start at one instant in one prefix
# (the tests run in parallel) draw the same names, and one may take
# another's between the two steps; the loser aborts ("Can't initialize
# plug-ins directory", exit code 2) before its first plug-in call: 3 of
# 240 installers that call InitPluginsDir first thing, started 16 at a time.
ABORTED = 2


def run_installer(wine_run, args, log, wrote_nothing, timeout=600, tries=4):
    """Runs an installer as run() does. One that aborted before it wrote
    anything (the caller's wrote_nothing() says so) lost that race and is
    run again, up to `tries` runs in all; a script that aborts at once by
    itself still fails, only later. Returns the last exit code."""
    for attempt in range(1, tries + 1):
        rc = run(wine_run, args, log, timeout)
        if rc != ABORTED or not wrote_nothing() or attempt == tries:
            return rc
        with open(log, "a") as f:
            f.write("[run %d aborted before its first result: run again]\n" % attempt)
    return rc


def output(wine_run, args, timeout=180):
    """Runs a Windows program to its end; returns (exit code, its output)."""
    with tempfile.TemporaryFile() as f:
        rc = subprocess.run([wine_run] + list(args), stdin=subprocess.DEVNULL, stdout=f,
                            stderr=subprocess.DEVNULL, timeout=timeout).returncode
        f.seek(0)
        return rc, f.read().decode("utf-8", errors="replace")


def start(wine_run, args, log=None, direct=False):
    """Starts a Windows program and leaves it running; returns its Popen.

    direct runs it straight under wine (WINEPREFIX names the prefix), so
    that killing the Popen ends the program itself; otherwise it runs
    through wine_run, and only the Windows side (taskkill) can end it.
    """
    sink = open(log, "ab") if log else subprocess.DEVNULL
    try:
        return subprocess.Popen((["wine"] if direct else [wine_run]) + list(args),
                                stdin=subprocess.DEVNULL, stdout=sink, stderr=subprocess.STDOUT)
    finally:
        if log:
            sink.close()


def read_text(path, encoding, errors="strict"):
    """The non-empty lines of a text file (without its BOM); none when the
    file is not there."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode(encoding, errors=errors)
    except FileNotFoundError:
        return []
    text = text[1:] if text.startswith("\ufeff") else text
    return [line for line in text.replace("\r\n", "\n").split("\n") if line]


def read_results(path, errors="strict"):
    """The "label=value" lines the installer wrote (UTF-16LE), in order."""
    return read_text(path, "utf-16-le", errors)


def read_expectation(path):
    with open(path, encoding="utf-8") as f:
        return [line for line in f.read().split("\n") if line and not line.startswith("#")]


def compare(got, want):
    """Every expected line must appear, in order, and nothing else may.
    Returns the differences, one text each (none when all match)."""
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
    return failures


def labels(lines):
    """The results as a dictionary, label to value (lines without '=' left out)."""
    return dict(line.split("=", 1) for line in lines if "=" in line)


def compare_labels(got, want, what=""):
    """Each wanted label must have its value; other labels may be there too."""
    prefix = what + ": " if what else ""
    return ["%s%s is %r, expected %r" % (prefix, label, got.get(label), value)
            for label, value in want.items() if got.get(label) != value]
