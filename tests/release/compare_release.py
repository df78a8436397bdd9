#!/usr/bin/env python3
"""Compares two builds of the release byte for byte: the archives and
SHA256SUMS of two release folders. A difference fails, naming the member
and the first offset at which it differs (and, in a PE file, the section
or header holding that offset), so that its source can be found.

  compare_release.py RELEASE_A RELEASE_B
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "dll"))
import pe_file  # noqa: E402


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b)) if len(a) != len(b) else None


def where(data, offset):
    """Which part of a PE file an offset lies in."""
    try:
        pe = pe_file.PeFile(data)
    except (ValueError, IndexError):
        return ""
    fields = {pe.timestamp_offset: "the header's time stamp", pe.checksum_offset: "the header's checksum",
              pe.security_entry_offset: "the signature's directory entry"}
    for start, what in fields.items():
        if start <= offset < start + 4:
            return " (%s)" % what
    if offset < pe.headers_end:
        return " (the headers)"
    for name, raw, size, vaddr in pe.file_sections:
        if raw <= offset < raw + size:
            return " (section %s, address %#x)" % (name, vaddr + offset - raw)
    # The certificate table's entry gives a file offset, not an address.
    security, length = pe.directory(pe_file.DIR_SECURITY)
    if length and security <= offset < security + length:
        return " (the signature)"
    return ""


def compare(a, b):
    names = sorted(set(os.listdir(a)) | set(os.listdir(b)))
    archives = [n for n in names if n.endswith(".zip")]
    errors = []
    for name in [n for n in names if n.endswith(".zip") or n == "SHA256SUMS"]:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if not (os.path.isfile(pa) and os.path.isfile(pb)):
            errors.append("%s is in only one of the two builds" % name)
            continue
        da, db = open(pa, "rb").read(), open(pb, "rb").read()
        if da == db:
            continue
        if name not in archives:
            errors.append("%s differs at offset %d" % (name, first_difference(da, db)))
            continue
        with zipfile.ZipFile(pa) as za, zipfile.ZipFile(pb) as zb:
            ma, mb = za.namelist(), zb.namelist()
            if ma != mb:
                errors.append("%s: the member lists differ: %s / %s" % (
                    name, sorted(set(ma) - set(mb)), sorted(set(mb) - set(ma))))
            for member in [m for m in ma if m in mb]:
                xa, xb = za.read(member), zb.read(member)
                at = first_difference(xa, xb)
                if at is not None:
                    errors.append("%s: %s differs at offset %d%s (%d and %d bytes)" % (
                        name, member, at, where(xa, at), len(xa), len(xb)))
                ia, ib = za.getinfo(member), zb.getinfo(member)
                if (ia.date_time, ia.external_attr, ia.compress_type) != \
                        (ib.date_time, ib.external_attr, ib.compress_type):
                    errors.append("%s: %s has other times or attributes" % (name, member))
        if not any(e.startswith(name + ":") for e in errors):
            errors.append("%s differs at offset %d with the same members" % (
                name, first_difference(da, db)))
    if not archives:
        errors.append("no archive in %s or %s" % (a, b))
    return errors


def main():
    a, b = sys.argv[1:3]
    errors = compare(a, b)
    if errors:
        print("the two builds differ:\n  " + "\n  ".join(errors))
        return 1
    print("the two builds are byte for byte the same: %s" % ", ".join(
        sorted(n for n in os.listdir(a) if n.endswith(".zip") or n == "SHA256SUMS")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
