#!/usr/bin/env python3
"""Reads the version resource of a Windows executable or DLL straight from
its PE file, with no Windows call, and checks it against what the build
stamps in: the fixed numbers and every string of the US English block.

  pe_version.py --version 1.1.0 [--label 1.1.0-dev] [--description TEXT] FILE...

The label is the version the binaries are named after (the product
version text): the version itself for a release, or with "-dev" for a
development build, whose fixed flags carry VS_FF_PRERELEASE.

Also used as a module: read_version(path) -> (fixed, strings, translations).
"""
import argparse
import os
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


def _resource_rva(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, opt_size = struct.unpack_from("<H12xH", data, pe + 6)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    rva, size = struct.unpack_from("<II", data, dirs + 2 * 8)
    table = opt + opt_size
    spans = []
    for i in range(sections):
        vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((vaddr, max(vsize, raw_size), raw_ptr))
    return rva, size, spans


def _offset(spans, rva):
    for vaddr, size, raw in spans:
        if vaddr <= rva < vaddr + size:
            return raw + rva - vaddr
    raise ValueError("address %#x lies in no section" % rva)


def _version_block(data):
    rva, size, spans = _resource_rva(data)
    if not rva:
        return None
    base = _offset(spans, rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            yield name, target

    for name, target in entries(0):
        if name == RT_VERSION and target & 0x80000000:
            level = target & 0x7FFFFFFF
            # The first name, then the first language below it.
            for _ in range(2):
                _, target = next(entries(level))
                level = target & 0x7FFFFFFF
            data_rva, data_size = struct.unpack_from("<II", data, base + level)
            start = _offset(spans, data_rva)
            return data[start:start + data_size]
    return None


def _align(n):
    return (n + 3) & ~3


def _node(block, off):
    """One VS_VERSIONINFO-style node: key, value bytes, text flag, children."""
    length, value_len, kind = struct.unpack_from("<HHH", block, off)
    end = off + length
    p = off + 6
    key_end = p
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[p:key_end].decode("utf-16-le")
    p = _align(key_end + 2)
    size = value_len * 2 if kind == 1 else value_len
    value = block[p:p + size]
    p = _align(p + size)
    children = []
    while p < end:
        child = _node(block, p)
        children.append(child)
        p = _align(p + struct.unpack_from("<H", block, p)[0])
    return key, value, kind == 1, children


def read_version(path):
    """(fixed numbers as a dict, {block: {name: text}}, [(lang, codepage)])."""
    with open(path, "rb") as f:
        block = _version_block(f.read())
    if block is None:
        raise ValueError("%s has no version resource" % path)
    key, value, _, children = _node(block, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("root node is %r" % key)
    names = ("signature", "struc", "file_ms", "file_ls", "product_ms", "product_ls",
             "flags_mask", "flags", "os", "type", "subtype", "date_ms", "date_ls")
    fixed = dict(zip(names, struct.unpack_from("<13I", value)))
    if fixed["signature"] != FIXED_SIGNATURE:
        raise ValueError("fixed information signature %#x" % fixed["signature"])
    strings, translations = {}, []
    for name, _, _, kids in children:
        if name == "StringFileInfo":
            for table, _, _, entries in kids:
                strings[table] = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _, _ in entries}
        elif name == "VarFileInfo":
            for _, value, _, _ in kids:
                translations += list(struct.iter_unpack("<HH", value))
    return fixed, strings, translations


def numbers(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


VS_FF_PRERELEASE = 0x2


def problems(path, version, description=None, label=None):
    """What is wrong with the file's version resource, as a list of texts."""
    label = label or version
    if label != version and not label.startswith(version + "-"):
        return ["label %r is not version %r or a pre-release of it" % (label, version)]
    parts = (version.split(".") + ["0"] * 4)[:4]
    four = ".".join(parts)
    try:
        fixed, strings, translations = read_version(path)
    except (ValueError, struct.error) as e:
        return [str(e)]
    name = os.path.basename(path)
    want_type = 2 if name.lower().endswith(".dll") else 1
    errors = []
    for what, got, want in (
        ("fixed file version", numbers(fixed["file_ms"], fixed["file_ls"]), four),
        ("fixed product version", numbers(fixed["product_ms"], fixed["product_ls"]), four),
        ("file type", fixed["type"], want_type),
        ("file system", fixed["os"], 0x40004),
        ("file flags", fixed["flags"], VS_FF_PRERELEASE if label != version else 0),
        ("translations", translations, [(0x409, 1200)]),
        ("string blocks", sorted(strings), ["040904b0"]),
    ):
        if got != want:
            errors.append("%s: %r, expected %r" % (what, got, want))
    texts = strings.get("040904b0", {})
    expected = {
        "CompanyName": "Zorvi",
        "ProductName": "Pluvex2",
        "FileVersion": four,
        "ProductVersion": label,
        "OriginalFilename": name,
        "InternalName": os.path.splitext(name)[0],
        "LegalCopyright": None,
        "FileDescription": description,
    }
    for key, want in expected.items():
        got = texts.get(key)
        if not got or (want is not None and got != want):
            errors.append("%s: %r, expected %r" % (key, got, want or "a text"))
    return ["%s: %s" % (name, e) for e in errors]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--label")
    parser.add_argument("--description")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    errors = []
    for path in args.files:
        errors += problems(path, args.version, args.description, args.label)
    if errors:
        print("\n".join(errors))
        return 1
    for path in args.files:
        texts = read_version(path)[1]["040904b0"]
        print("%s: %s %s (%s)" % (os.path.basename(path), texts["ProductName"],
                                  texts["FileVersion"], texts["FileDescription"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
