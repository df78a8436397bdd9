#!/usr/bin/env python3
"""Runs pvxconf over small files in a scratch folder of the build: round
trips against fixtures an independent implementation enciphered, refusal
to overwrite, bad arguments and bad input with their exit status. With
--runner (tools/wine-run) it runs the Windows program under Wine."""
import argparse
import os
import shutil
import subprocess
import sys

DEFAULT_KEY = "3E19B0C7-82D4-4F1B-9A3E-7D05E1B6C249"
CHANNEL = "18ec850dfaf2f945a6b9d75134d4e20c"

p = argparse.ArgumentParser()
p.add_argument("--tool", required=True)
p.add_argument("--work", required=True)
p.add_argument("--fixtures", required=True)
p.add_argument("--key", required=True)
p.add_argument("--portal", required=True)
p.add_argument("--runner", help="runs the tool (Wine); paths are then given as Z:\\...")
a = p.parse_args()

shutil.rmtree(a.work, ignore_errors=True)
os.makedirs(a.work)
failures = []


def arg(path):
    return "Z:" + path.replace("/", "\\") if a.runner else path


def run(*args):
    cmd = ([a.runner] if a.runner else []) + [a.tool] + [arg(x) if x.startswith("/") else x for x in args]
    r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True)
    out = r.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    err = r.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    return r.returncode, out, err


def check(what, ok, detail=""):
    if not ok:
        failures.append("%s %s" % (what, detail))


def expect(what, args, status, out_has=(), err_has=()):
    rc, out, err = run(*args)
    check(what, rc == status, "exit %d, wanted %d; stderr %r" % (rc, status, err))
    for text in out_has:
        check(what, text in out, "stdout lacks %r:\n%s" % (text, out))
    for text in err_has:
        check(what, text in err, "stderr lacks %r: %r" % (text, err))
    if status != 0:
        check(what, err.startswith("pvxconf: ") or "Usage:" in err, "no message: %r" % err)
    return out


def w(name, data):
    path = os.path.join(a.work, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def r(path):
    with open(path, "rb") as f:
        return f.read()


def fixture(name):
    return r(os.path.join(a.fixtures, name))


def leftovers(folder):
    return [n for n in os.listdir(folder) if n.endswith(".tmp")]


W = lambda name: os.path.join(a.work, name)

# Arguments.
expect("help", ["--help"], 0, out_has=["Usage: pvxconf encipher IN OUT [--force]", "show DIR"])
expect("no arguments", [], 1, err_has=["Usage:"])
expect("unknown command", ["scramble", "a", "b"], 1, err_has=["unknown command scramble"])
expect("one operand", ["encipher", W("only")], 1, err_has=["encipher takes IN and OUT"])
expect("three operands", ["decipher", W("a"), W("b"), W("c")], 1)
expect("unknown option", ["encipher", W("a"), W("b"), "--fast"], 1, err_has=["--fast"])
expect("show without folder", ["show"], 1)

# Round trips: the tool's containers equal the independent ones, and back.
docs = ["tn_browser", "tn_list", "tn_off", "browserconfig_defaults", "browserconfig_stamped"]
for name in docs:
    plain = fixture(name + ".xml")
    src = w("rt/%s.xml" % name, plain)
    expect("encipher " + name, ["encipher", src, W("rt/%s.bin" % name)], 0)
    expect("decipher " + name, ["decipher", W("rt/%s.bin" % name), W("rt/%s.back" % name)], 0)
    check("round trip " + name, r(W("rt/%s.back" % name)) == plain)
    check("container size " + name, len(r(W("rt/%s.bin" % name))) == len(plain.decode("utf-8").encode("utf-16-le")))
    if a.key == DEFAULT_KEY:
        check("independent container " + name, r(W("rt/%s.bin" % name)) == fixture(name + ".bin"))
        expect("decipher fixture " + name,
               ["decipher", os.path.join(a.fixtures, name + ".bin"), W("rt/%s.fix" % name)], 0)
        check("fixture deciphered " + name, r(W("rt/%s.fix" % name)) == plain)
check("no temporary files", leftovers(W("rt")) == [], str(leftovers(W("rt"))))

# Never overwrites without --force; with it, replaces whole.
src = w("ow/in.xml", fixture("tn_list.xml"))
out = w("ow/out.bin", b"keep me")
expect("refuses to overwrite", ["encipher", src, out], 2, err_has=["--force"])
check("kept", r(out) == b"keep me")
expect("overwrites with --force", ["encipher", "--force", src, out], 0)
expect("deciphers with --force", ["decipher", out, W("ow/in.xml"), "--force"], 0)
check("replaced", r(W("ow/in.xml")) == fixture("tn_list.xml"))
os.makedirs(W("ow/folder"))
expect("output is a folder", ["encipher", src, W("ow/folder"), "--force"], 2, err_has=["folder"])
check("no temporary files left", leftovers(W("ow")) == [], str(leftovers(W("ow"))))

# Bad input: a clear message, status 2, no output file.
good = fixture("tn_browser.xml")
bad = [
    ("missing input", "encipher", None, "no such file"),
    ("input is a folder", "encipher", "folder", "is a folder"),
    ("not UTF-8", "encipher", b"<TNConfig><Tn>\xff</Tn></TNConfig>", "not UTF-8"),
    ("another root", "encipher", b"<Other><Tn>a</Tn></Other>", "not a configuration document"),
    ("not XML", "encipher", b"<TNConfig><Tn>a</Tn></TNConfig", "not a configuration document"),
    ("not a container", "decipher", good, "not a configuration container"),
    ("truncated container", "decipher", fixture("tn_browser.bin")[:40], "not a configuration container"),
    ("empty container", "decipher", b"", "not a configuration container"),
    ("too large", "encipher", good + b" " * (1 << 20), "larger than 1 MiB"),
]
if a.key == DEFAULT_KEY:
    bad.append(("another key", "decipher", fixture("tn_wrong_key.bin"), "not a configuration container"))
for i, (what, command, data, message) in enumerate(bad):
    if data is None:
        src = W("bad/absent%d" % i)
    elif data == "folder":
        src = W("bad/dir%d" % i)
        os.makedirs(src)
    else:
        src = w("bad/in%d" % i, data)
    target = W("bad/out%d" % i)
    expect(what, [command, src, target], 2, err_has=[message])
    check(what + " wrote nothing", not os.path.exists(target))

# show: what the plug-in reads from a folder.
d = W("show")
os.makedirs(d)
expect("prepare channel", ["encipher", os.path.join(a.fixtures, "tn_browser.xml"), os.path.join(d, CHANNEL)], 0)
expect("prepare browser", ["encipher", os.path.join(a.fixtures, "browserconfig_stamped.xml"),
                           os.path.join(d, "browserconfig")], 0)
expect("show", ["show", d], 0, out_has=[
    "Tn = abc_ie_dg|abc_wexo_pg|null", "MainTn = abc", "Wexo77Type = tn",
    "HomePage = \n", "<Tn>abc_zvbrowser</Tn>",  # a browser channel keeps the defaults
    "Portal link: %s?tn=abc_wexo_pg&bar=1013" % a.portal,
    "BrowserType = 3", "KeepDefaultBrowser = true"])
os.makedirs(W("empty"))
expect("show empty folder", ["show", W("empty")], 0,
       out_has=["absent", "Portal link: %s\n" % a.portal])
dd = W("damaged")
os.makedirs(dd)
w("damaged/" + CHANNEL, r(os.path.join(d, CHANNEL))[:40])
w("damaged/browserconfig", b"plain text, no container")
expect("show damaged", ["show", dd], 2, out_has=["damaged", "Portal link: %s\n" % a.portal],
       err_has=["not a container"])
expect("show missing folder", ["show", W("nowhere")], 2, err_has=["no such folder"])
# A document named instead of its folder: told that show wants the folder,
# not that the path is missing; nothing is shown.
for what, path in (("show a channel document", os.path.join(d, CHANNEL)),
                   ("show a browser document", os.path.join(d, "browserconfig"))):
    rc, out, err = run("show", path)
    check(what, rc == 2, "exit %d, wanted 2" % rc)
    check(what, "is a file" in err and "folder that holds" in err, "stderr %r" % err)
    check(what, "no such folder" not in err and out == "", "stderr %r, stdout %r" % (err, out))

for f in failures:
    print("FAILED:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
