#!/usr/bin/env python3
"""The release archive as a user gets it: packed from the build, unpacked
into an empty folder, its layout and version resources checked, and the
example built from that folder alone (plug-in and include file) and run
under Wine through its whole story.

  check_release.py --work DIR --version X.Y.Z --wine-run PATH -- <release_zip.py arguments>
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "dll"))
sys.path.insert(0, os.path.join(ROOT, "tests", "nsis"))
import nsis_run  # noqa: E402
import pe_version  # noqa: E402

REQUIRED = [
    "Plugins/x86-unicode/Pluvex2.dll",
    "Include/Pluvex2.nsh",
    "Docs/Pluvex2/README.md",
    "Docs/Pluvex2/CHANGELOG.md",
    "Examples/Pluvex2/Flarn.nsi",
    "Examples/Pluvex2/licence.txt",
    "Examples/Pluvex2/defaults.xml",
    "Examples/Pluvex2/payload/Flarn.exe",
    "Bin/zvlog_viewer.exe",
]
TOP = {"Plugins", "Include", "Docs", "Examples", "Bin"}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--work", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--wine-run", required=True)
    p.add_argument("pack", nargs=argparse.REMAINDER)
    a = p.parse_args()
    pack = a.pack[1:] if a.pack[:1] == ["--"] else a.pack
    a.work = os.path.abspath(a.work)

    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    archive = os.path.join(a.work, "Pluvex2-%s.zip" % a.version)
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "release_zip.py"),
                    "--out", archive] + pack, check=True, stdout=subprocess.DEVNULL)
    unpacked = os.path.join(a.work, "nsis")
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        z.extractall(unpacked)

    errors = ["missing %s" % n for n in REQUIRED if n not in names]
    errors += ["outside NSIS's layout: %s" % n for n in names if n.split("/")[0] not in TOP]
    if names != sorted(names):
        errors.append("entries not sorted")
    binaries = [n for n in names if n.startswith(("Plugins/", "Bin/"))]
    for name in binaries:
        errors += pe_version.problems(os.path.join(unpacked, name), a.version)
    if errors:
        print("\n".join(errors))
        return 1
    print("archive: %d entries; version %s in %s" % (len(names), a.version, ", ".join(binaries)))

    # The 64-bit example builds from the archive too (this prefix runs
    # 32-bit programs only).
    if "Plugins/amd64-unicode/Pluvex2.dll" in names:
        example = os.path.join(unpacked, "Examples", "Pluvex2")
        try:
            nsis_run.build(os.path.join(example, "Flarn.nsi"),
                           os.path.join(a.work, "Flarn-amd64-setup.exe"),
                           os.path.join(unpacked, "Plugins"), "amd64-unicode",
                           include_dirs=[os.path.join(unpacked, "Include")],
                           defines=["PVX_TARGET=amd64-unicode"], set_target=False)
        except nsis_run.BuildError as e:
            print("the amd64-unicode example does not build:\n%s" % e)
            return 1
        print("the amd64-unicode example builds")

    # The example, from the unpacked folder only, its story checked.
    run = subprocess.run(
        [sys.executable, os.path.join(HERE, "check_example.py"),
         "--example", os.path.join(unpacked, "Examples", "Pluvex2"),
         "--plugins", os.path.join(unpacked, "Plugins"),
         "--include", os.path.join(unpacked, "Include"),
         "--out", os.path.join(a.work, "example"), "--wine-run", a.wine_run],
        capture_output=True, text=True)
    print(run.stdout[-6000:], run.stderr[-2000:])
    if run.returncode != 0:
        return 1
    # Read under Wine by the installer itself (GetFileVersionInfoW).
    four = ".".join((a.version.split(".") + ["0"] * 4)[:4])
    if "plug-in Pluvex2.dll %s" % four not in run.stdout:
        print("the installer did not read version %s from the unpacked plug-in" % four)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
