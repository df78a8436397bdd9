#!/usr/bin/env python3
"""The release archive: what goes in, and packing it so that the same
inputs always give the same bytes.

  release_zip.py stage --root TREE --x86-build DIR --amd64-build DIR
                       --linux-build DIR --out STAGE
      copies every member into STAGE under its name in the archive, and
      fails, naming them, when any expected file is missing.
  release_zip.py pack --stage STAGE --out ZIP --time SECONDS
      packs STAGE: members sorted, each with the given time, fixed
      attributes, one compression.
  release_zip.py sums --stage STAGE --zip ZIP --out SHA256SUMS
      the sha256sum lines of the archive and of every program in it.

The layout is NSIS's own, so that the archive unpacks into an NSIS
installation, with the plug-in's programs and files in folders of its own:

  Plugins/x86-unicode/Pluvex2.dll, Plugins/amd64-unicode/Pluvex2.dll
  Include/Pluvex2.nsh
  Docs/Pluvex2/         the authors' README (docs/authors/README.md),
                        CHANGELOG.md, the rest of docs/ but the
                        maintainers' releasing.md
  Examples/Pluvex2/     examples/ (without its build file), with the
                        Flarn example's payload in flarn/payload/
  Bin/Pluvex2/          zvlog_viewer.exe, pvxconf.exe, pvxconf (Linux)

What comes from the tree is every file of those folders, not what a build
happened to make.
"""
import argparse
import hashlib
import os
import shutil
import stat
import sys
import time
import zipfile

# Pages for those who make the release, not for those who use it.
MAINTAINER_DOCS = {"releasing.md"}
AUTHORS_README = "authors/README.md"


def tree_files(folder):
    """Every file below folder as a relative path with /, hidden ones left out."""
    found = []
    for root, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if not name.startswith("."):
                path = os.path.join(root, name)
                found.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    return found


def members(root, x86, amd64, linux):
    """{member name: source file} of the whole archive."""
    m = {
        "Plugins/x86-unicode/Pluvex2.dll": os.path.join(x86, "dist", "x86-unicode", "Pluvex2.dll"),
        "Plugins/amd64-unicode/Pluvex2.dll": os.path.join(amd64, "dist", "amd64-unicode", "Pluvex2.dll"),
        "Bin/Pluvex2/zvlog_viewer.exe": os.path.join(x86, "dist", "zvlog_viewer.exe"),
        "Bin/Pluvex2/pvxconf.exe": os.path.join(x86, "dist", "pvxconf.exe"),
        "Bin/Pluvex2/pvxconf": os.path.join(linux, "src", "pvxconf", "pvxconf"),
        "Include/Pluvex2.nsh": os.path.join(root, "include", "Pluvex2.nsh"),
        "Docs/Pluvex2/README.md": os.path.join(root, "docs", AUTHORS_README),
        "Docs/Pluvex2/CHANGELOG.md": os.path.join(root, "CHANGELOG.md"),
        "Examples/Pluvex2/flarn/payload/Flarn.exe": os.path.join(x86, "examples", "payload", "Flarn.exe"),
    }
    docs = os.path.join(root, "docs")
    for rel in tree_files(docs):
        if rel != AUTHORS_README and rel not in MAINTAINER_DOCS:
            m["Docs/Pluvex2/" + rel] = os.path.join(docs, rel)
    examples = os.path.join(root, "examples")
    for rel in tree_files(examples):
        if rel != "CMakeLists.txt":
            m["Examples/Pluvex2/" + rel] = os.path.join(examples, rel)
    return m


def zip_time(seconds):
    """The entries' time for a time in seconds since 1970: the zip format
    holds no time before 1980, no zone (UTC here) and even seconds only."""
    return time.gmtime(max(seconds, 315532800) // 2 * 2)[:6]


def is_program(name):
    return name.endswith((".dll", ".exe")) or name.startswith("Bin/")


def stage(a):
    m = members(a.root, a.x86_build, a.amd64_build, a.linux_build)
    missing = sorted("%s (from %s)" % (n, p) for n, p in m.items() if not os.path.isfile(p))
    if missing:
        print("release: missing:\n  " + "\n  ".join(missing), file=sys.stderr)
        return 1
    shutil.rmtree(a.out, ignore_errors=True)
    for name, path in sorted(m.items()):
        target = os.path.join(a.out, *name.split("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
    return 0


def pack(a):
    names = sorted(tree_files(a.stage))
    stamp = zip_time(a.time)
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    tmp = a.out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in names:
            info = zipfile.ZipInfo(name, stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix: the attributes below are its modes
            mode = 0o755 if is_program(name) else 0o644
            info.external_attr = (stat.S_IFREG | mode) << 16
            with open(os.path.join(a.stage, *name.split("/")), "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, a.out)
    for name in names:
        print("  " + name)
    return 0


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def sums(a):
    lines = ["%s  %s" % (sha256(a.zip), os.path.basename(a.zip))]
    for name in sorted(tree_files(a.stage)):
        if is_program(name):
            lines.append("%s  %s" % (sha256(os.path.join(a.stage, *name.split("/"))), name))
    with open(a.out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return 0


def main():
    p = argparse.ArgumentParser()
    sub = p.add_subparsers(dest="command", required=True)
    s = sub.add_parser("stage")
    s.add_argument("--root", required=True)
    s.add_argument("--x86-build", required=True)
    s.add_argument("--amd64-build", required=True)
    s.add_argument("--linux-build", required=True)
    s.add_argument("--out", required=True)
    s = sub.add_parser("pack")
    s.add_argument("--stage", required=True)
    s.add_argument("--out", required=True)
    s.add_argument("--time", type=int, required=True, help="seconds since 1970 for every entry")
    s = sub.add_parser("sums")
    s.add_argument("--stage", required=True)
    s.add_argument("--zip", required=True)
    s.add_argument("--out", required=True)
    a = p.parse_args()
    return {"stage": stage, "pack": pack, "sums": sums}[a.command](a)


if __name__ == "__main__":
    sys.exit(main())
