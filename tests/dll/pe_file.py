#!/usr/bin/env python3
"""The parts of a PE file (DLL or program) that the build's checks read,
straight from its bytes with no Windows call: the header fields that make a
loader place it at a random base and keep its data pages from running, the
time stamps a reproducible build must fix, the imports, the resources and
the certificate table of a signature.
"""
import struct

MACHINE_AMD64 = 0x8664
MACHINE_I386 = 0x14C
FILE_RELOCS_STRIPPED = 0x0001
DLL_HIGH_ENTROPY_VA = 0x0020
DLL_DYNAMIC_BASE = 0x0040
DLL_NX_COMPAT = 0x0100
DIR_EXPORT, DIR_IMPORT, DIR_RESOURCE, DIR_SECURITY, DIR_BASERELOC = 0, 1, 2, 4, 5
RT_MANIFEST = 24


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a PE file (no MZ header)")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        (self.machine, sections, self.timestamp, _, _, opt_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        pe32plus = self.magic == 0x20B
        self.checksum_offset = opt + 64
        self.checksum = struct.unpack_from("<I", data, self.checksum_offset)[0]
        self.dll_characteristics = struct.unpack_from("<H", data, opt + 70)[0]
        dirs = opt + (112 if pe32plus else 96)
        count = struct.unpack_from("<I", data, dirs - 4)[0]
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(count)]
        self.security_entry_offset = dirs + 8 * DIR_SECURITY
        self.timestamp_offset = pe + 8
        table = opt + opt_size
        self.headers_end = table + 40 * sections
        self.sections = []
        self.file_sections = []  # (name, file offset, size in the file, address)
        for i in range(sections):
            name = data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("ascii", "replace")
            vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((name, vaddr, max(vsize, raw_size), raw_ptr))
            if raw_size:
                self.file_sections.append((name, raw_ptr, raw_size, vaddr))

    @classmethod
    def read(cls, path):
        with open(path, "rb") as f:
            return cls(f.read())

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def offset(self, rva):
        for _, vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise ValueError("address %#x lies in no section" % rva)

    def _cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def export_timestamp(self):
        rva, size = self.directory(DIR_EXPORT)
        return struct.unpack_from("<I", self.data, self.offset(rva) + 4)[0] if size else None

    def imports(self):
        """The names of the DLLs it imports from, as written."""
        rva, size = self.directory(DIR_IMPORT)
        names = []
        if not size:
            return names
        at = self.offset(rva)
        while True:
            fields = struct.unpack_from("<IIIII", self.data, at)
            if not any(fields):
                return names
            names.append(self._cstring(fields[3]))
            at += 20

    def resources(self):
        """{(type, name): bytes} of the first language of every resource,
        and the time stamps of every resource directory."""
        rva, size = self.directory(DIR_RESOURCE)
        found, stamps = {}, []
        if not size:
            return found, stamps
        base = self.offset(rva)

        def entries(directory):
            stamps.append(struct.unpack_from("<I", self.data, base + directory + 4)[0])
            named, ids = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)

        for kind, types in entries(0):
            for name, langs in entries(types & 0x7FFFFFFF):
                if not name & 0x80000000 and langs & 0x80000000:
                    for _, leaf in entries(langs & 0x7FFFFFFF):
                        data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                        start = self.offset(data_rva)
                        found.setdefault((kind, name), self.data[start:start + data_size])
        return found, stamps

    def signed(self):
        """Whether it carries a certificate table (an Authenticode signature)."""
        return self.directory(DIR_SECURITY)[1] != 0


def hardening_problems(pe, tool=False):
    """What keeps a shipped binary from the loader's protections or from a
    reproducible build, as a list of texts."""
    errors = []
    wanted = DLL_DYNAMIC_BASE | DLL_NX_COMPAT
    if pe.machine == MACHINE_AMD64:
        wanted |= DLL_HIGH_ENTROPY_VA
    if pe.dll_characteristics & wanted != wanted:
        errors.append("DllCharacteristics %#06x lacks %#06x" % (pe.dll_characteristics, wanted))
    if pe.characteristics & FILE_RELOCS_STRIPPED or not pe.directory(DIR_BASERELOC)[1]:
        errors.append("no base relocations: the loader cannot move it")
    if pe.timestamp:
        errors.append("header time stamp %d, expected 0" % pe.timestamp)
    if pe.export_timestamp():
        errors.append("export directory time stamp %d, expected 0" % pe.export_timestamp())
    resources, stamps = pe.resources()
    if any(stamps):
        errors.append("resource directory time stamps %s, expected 0" % sorted(set(stamps)))
    manifest = resources.get((RT_MANIFEST, 1))
    if tool:
        if manifest is None:
            errors.append("no manifest (RT_MANIFEST 1)")
        elif b'level="asInvoker"' not in manifest or b'uiAccess="false"' not in manifest:
            errors.append("the manifest does not ask for asInvoker without UI access")
    return errors
