#!/usr/bin/env python3
"""The release as a user gets it: build/release/ from tools/release.sh,
checked against the tree it was built from.

- The archive is named after the version the tree gives (include/Pluvex2.nsh
  and CHANGELOG.md, read here on their own), holds exactly the members the
  tree calls for (the programs, the include file, the authors' README and
  CHANGELOG, every tracked file of docs/ and examples/), sorted, each with
  the commit's time (or SOURCE_DATE_EPOCH) and fixed attributes.
- Every program carries that version, the loader's protections and zero
  time stamps; no file holds a path of the tree or of the build; the Linux
  pvxconf is static and works.
- SHA256SUMS names the archive and every program in it, with their digests.
- Signed with --ca: every .dll and .exe verifies against that root;
  --unsigned: none carries a signature.
- Unpacked into an empty folder, the example builds from that folder alone
  for both targets and its story runs under Wine (x86 in WINEPREFIX, amd64
  in --amd64-prefix when given), the installer reading the plug-in's
  version.

  check_release.py --release build/release --root . --work DIR --wine-run tools/wine-run
                   (--ca CA.pem | --unsigned) [--amd64-prefix DIR]
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# The modules imported here stay uncompiled: nothing is written into the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "dll"))
sys.path.insert(0, os.path.join(ROOT, "tests", "nsis"))
import nsis_run  # noqa: E402
import pe_file  # noqa: E402
import pe_version  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tools"))
import release_zip  # noqa: E402

FIXED = [
    "Bin/Pluvex2/pvxconf",
    "Bin/Pluvex2/pvxconf.exe",
    "Bin/Pluvex2/zvlog_viewer.exe",
    "Docs/Pluvex2/CHANGELOG.md",
    "Docs/Pluvex2/README.md",
    "Examples/Pluvex2/flarn/payload/Flarn.exe",
    "Include/Pluvex2.nsh",
    "Plugins/amd64-unicode/Pluvex2.dll",
    "Plugins/x86-unicode/Pluvex2.dll",
]


def tree_version(root):
    """(version, label) as the tree states them: the include file's define,
    and "-dev" unless CHANGELOG's newest section is that version and
    [Unreleased] lists nothing."""
    with open(os.path.join(root, "include", "Pluvex2.nsh"), encoding="utf-8") as f:
        version = re.findall(r'^!define PLUVEX2_VERSION "(\d+\.\d+\.\d+)"\s*$', f.read(), re.M)
    if len(version) != 1:
        raise SystemExit("include/Pluvex2.nsh: no single PLUVEX2_VERSION define")
    version = version[0]
    section, entries, newest = None, 0, None
    with open(os.path.join(root, "CHANGELOG.md"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"## \[([^]]+)\]", line)
            if m:
                if m.group(1) != "Unreleased":
                    newest = m.group(1)
                    break
                section = m.group(1)
            elif section == "Unreleased" and re.match(r"\s*[-*] ", line):
                entries += 1
    return version, version if newest == version and not entries else version + "-dev"


def expected_members(root):
    tracked = subprocess.run(["git", "-C", root, "ls-files", "--", "docs", "examples"],
                             capture_output=True, text=True, check=True).stdout.split()
    names = set(FIXED)
    for path in tracked:
        if path.startswith("docs/") and path not in ("docs/authors/README.md", "docs/releasing.md"):
            names.add("Docs/Pluvex2/" + path[len("docs/"):])
        elif path.startswith("examples/") and path != "examples/CMakeLists.txt":
            names.add("Examples/Pluvex2/" + path[len("examples/"):])
    return sorted(names)


def source_time(root):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True).stdout)


def is_program(name):
    return name.endswith((".dll", ".exe")) or name.startswith("Bin/")


def elf_problems(data):
    """A static x86-64 Linux program, placed at a random address, with no
    executable stack."""
    if data[:4] != b"\x7fELF" or data[4] != 2:
        return ["not a 64-bit ELF file"]
    e_type, e_machine = struct.unpack_from("<HH", data, 16)
    phoff, = struct.unpack_from("<Q", data, 32)
    phentsize, phnum = struct.unpack_from("<HH", data, 54)
    errors = []
    if e_machine != 62:
        errors.append("machine %d, not x86-64" % e_machine)
    if e_type != 3:
        errors.append("not position-independent (type %d)" % e_type)
    kinds = {}
    for i in range(phnum):
        p_type, p_flags = struct.unpack_from("<II", data, phoff + i * phentsize)
        kinds[p_type] = p_flags
    if 3 in kinds:  # PT_INTERP: the dynamic loader, so shared libraries
        errors.append("has a program interpreter: not static")
    if kinds.get(0x6474E551, 1) & 1:  # PT_GNU_STACK's PF_X, or none at all
        errors.append("executable stack")
    return errors


def run_pvxconf(path, work):
    os.chmod(path, 0o755)
    out = os.path.join(work, "pvxconf_round_trip.xml")
    fixtures = os.path.join(ROOT, "tests", "wine", "config", "fixtures")
    r = subprocess.run([path, "decipher", os.path.join(fixtures, "tn_browser.bin"), out],
                       capture_output=True, text=True)
    with open(os.path.join(fixtures, "tn_browser.xml"), "rb") as f:
        want = f.read()
    got = open(out, "rb").read() if os.path.exists(out) else b""
    if r.returncode != 0 or got != want:
        return ["the Linux pvxconf did not decipher a container (exit %d) %s"
                % (r.returncode, r.stderr.strip())]
    return []


def check_archive(a, work):
    version, label = tree_version(a.root)
    zip_path = os.path.join(a.release, "Pluvex2-%s.zip" % label)
    if not os.path.isfile(zip_path):
        return ["no %s (the tree's version is %s): found %s"
                % (zip_path, label, sorted(os.listdir(a.release)))], None, None
    unpacked = os.path.join(work, "nsis")
    errors = []
    # Zip times hold even seconds from 1980 on, with no zone.
    stamp = time.gmtime(max(source_time(a.root), 315532800) // 2 * 2)[:6]
    with zipfile.ZipFile(zip_path) as z:
        infos = z.infolist()
        names = [i.filename for i in infos]
        z.extractall(unpacked)
    want = expected_members(a.root)
    if names != sorted(names):
        errors.append("members not sorted")
    for n in sorted(set(want) - set(names)):
        errors.append("missing member %s" % n)
    for n in sorted(set(names) - set(want)):
        errors.append("unexpected member %s" % n)
    for i in infos:
        mode = 0o100755 if is_program(i.filename) else 0o100644
        if i.date_time != stamp or i.external_attr >> 16 != mode or i.create_system != 3:
            errors.append("%s: time %s mode %o system %d, expected %s %o 3" % (
                i.filename, i.date_time, i.external_attr >> 16, i.create_system, stamp, mode))

    paths = [os.path.abspath(a.root).encode(), os.path.abspath(a.release).encode()]
    for name in names:
        with open(os.path.join(unpacked, name), "rb") as f:
            data = f.read()
        for p in paths:
            if p in data or p.decode().encode("utf-16-le") in data:
                errors.append("%s holds the build path %s" % (name, p.decode()))
        if name.startswith(("Plugins/", "Bin/")) and name.endswith((".dll", ".exe")):
            errors += pe_version.problems(os.path.join(unpacked, name), version, label=label)
            problems = pe_file.hardening_problems(pe_file.PeFile(data), tool=name.endswith(".exe"))
            errors += ["%s: %s" % (name, e) for e in problems]
    pvxconf = os.path.join(unpacked, "Bin", "Pluvex2", "pvxconf")
    if os.path.isfile(pvxconf):
        errors += ["Bin/Pluvex2/pvxconf: %s" % e for e in elf_problems(open(pvxconf, "rb").read())]
        errors += run_pvxconf(pvxconf, work)

    # The checksums: the archive and every program, nothing else.
    want_sums = {os.path.basename(zip_path): zip_path}
    want_sums.update({n: os.path.join(unpacked, n) for n in names if is_program(n)})
    got_sums = {}
    with open(os.path.join(a.release, "SHA256SUMS")) as f:
        for line in f:
            m = re.match(r"^([0-9a-f]{64})  (\S.*)$", line.rstrip("\n"))
            if not m:
                errors.append("SHA256SUMS: not a sha256sum line: %r" % line)
                continue
            got_sums[m.group(2)] = m.group(1)
    if sorted(got_sums) != sorted(want_sums):
        errors.append("SHA256SUMS names %s, expected %s" % (sorted(got_sums), sorted(want_sums)))
    for name, path in want_sums.items():
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if name in got_sums and got_sums[name] != digest:
            errors.append("SHA256SUMS: wrong digest for %s" % name)

    # The signatures.
    builds = [os.path.join(a.root, "build", b) for b in ("windows", "windows64", "linux-tools")]
    sources = release_zip.members(a.root, *builds)
    for name in names:
        if not name.endswith((".dll", ".exe")):
            continue
        path = os.path.join(unpacked, name)
        if a.unsigned:
            if pe_file.PeFile.read(path).signed():
                errors.append("%s is signed in an unsigned release" % name)
            continue
        r = subprocess.run(["osslsigncode", "verify", "-CAfile", a.ca, "-in", path],
                           capture_output=True, text=True)
        if r.returncode != 0 or "Signature verification: ok" not in r.stdout:
            errors.append("%s: the signature does not verify against %s:\n%s"
                          % (name, a.ca, (r.stdout + r.stderr)[-1500:]))
        # Signing adds the signature and nothing else: without it the file
        # is the build's own, as a rebuilder compares it.
        built = sources.get(name)
        if built:
            bare = os.path.join(work, "unsigned.bin")
            subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out", bare],
                           capture_output=True, check=True)
            if open(bare, "rb").read() != open(built, "rb").read():
                errors.append("%s without its signature is not the build's %s" % (name, built))
            os.remove(bare)
    return errors, unpacked, version


def run_story(a, unpacked, work, target, env):
    run = subprocess.run(
        [sys.executable, os.path.join(HERE, "check_example.py"), "--target", target,
         "--example", os.path.join(unpacked, "Examples", "Pluvex2", "flarn"),
         "--plugins", os.path.join(unpacked, "Plugins"),
         "--include", os.path.join(unpacked, "Include"),
         "--out", os.path.join(work, "example-" + target), "--wine-run", a.wine_run],
        capture_output=True, text=True, env=env)
    print(run.stdout[-4000:], run.stderr[-2000:])
    return run


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--release", required=True, help="the folder release.sh wrote")
    p.add_argument("--root", default=ROOT, help="the tree it was built from")
    p.add_argument("--work", required=True)
    p.add_argument("--wine-run", required=True)
    signing = p.add_mutually_exclusive_group(required=True)
    signing.add_argument("--ca", help="the root every signature must verify against")
    signing.add_argument("--unsigned", action="store_true")
    p.add_argument("--amd64-prefix", help="a 64-bit prefix for the amd64 story")
    a = p.parse_args()
    work = os.path.abspath(a.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    errors, unpacked, version = check_archive(a, work)
    if errors:
        print("\n".join(errors))
        return 1
    print("archive: every member present and as built, version %s, %s" % (
        version, "unsigned" if a.unsigned else "every program signed"))

    four = ".".join((version.split(".") + ["0"] * 4)[:4])
    stories = [("x86-unicode", dict(os.environ))]
    if a.amd64_prefix:
        stories.append(("amd64-unicode", dict(os.environ, WINEPREFIX=a.amd64_prefix,
                                              PVX_WINE_ARCH="win64")))
    else:
        # At least built from the unpacked folder.
        try:
            nsis_run.build(os.path.join(unpacked, "Examples", "Pluvex2", "flarn", "Flarn.nsi"),
                           os.path.join(work, "Flarn-amd64-setup.exe"),
                           os.path.join(unpacked, "Plugins"), "amd64-unicode",
                           include_dirs=[os.path.join(unpacked, "Include")],
                           defines=["PVX_TARGET=amd64-unicode"], set_target=False)
        except nsis_run.BuildError as e:
            print("the amd64-unicode example does not build:\n%s" % e)
            return 1
    for target, env in stories:
        run = run_story(a, unpacked, work, target, env)
        if run.returncode != 0:
            print("the %s story failed with the unpacked plug-in" % target)
            return 1
        # Read under Wine by the installer itself (GetFileVersionInfoW).
        if "plug-in Pluvex2.dll %s" % four not in run.stdout:
            print("the %s installer did not read version %s from the unpacked plug-in"
                  % (target, four))
            return 1
        print("the %s story ran with the unpacked plug-in %s" % (target, four))
    return 0


if __name__ == "__main__":
    sys.exit(main())
