#!/usr/bin/env python3
"""Checks that the Windows loader can bind every import of a linked program or DLL.

- Every delay-import slot holds the address of its loading stub: a slot of 0 is a call to
  address 0 the first time the function is used (the i686 linker drops a stub whose only
  reference is its __imp_ name).
- No imported name carries a stdcall decoration (Name@8): system DLLs export plain names.
- Every delay-imported name (their tables are made by this build, not taken from the
  toolchain's import libraries) is among the exports of the DLL where it is found: among the
  loader's own DLLs of the program's architecture, then in the folders given.

The linker of this toolchain writes no delay-import directory: the descriptors are found by
their symbols (__DELAY_IMPORT_DESCRIPTOR_*), which the program keeps.

Usage: check_import_slots.py [--remove-on-fault] NM PROGRAM [DLL_FOLDER...]
Exit 1 and one line per fault; --remove-on-fault also deletes PROGRAM then, so that a build that
runs the check after linking links it again next time instead of keeping the faulty file."""

import os
import re
import struct
import subprocess
import sys

WINE_DLLS = {0x14C: ["/usr/lib/i386-linux-gnu/wine/i386-windows", "/usr/lib/wine/i386-windows"],
             0x8664: ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/wine/x86_64-windows"]}


class Image:
    """The parts of a PE file that the import check reads, every read bounds-checked."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:2] != b"MZ":
            raise ValueError("not a PE file")
        pe = self.u32(0x3C)
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine = self.u16(pe + 4)
        sections, optional_size = self.u16(pe + 6), self.u16(pe + 20)
        opt = pe + 24
        self.pe64 = self.u16(opt) == 0x20B
        self.base = struct.unpack_from("<Q", self.data, opt + 24)[0] if self.pe64 else self.u32(opt + 28)
        directories = opt + (112 if self.pe64 else 96)
        count = self.u32(directories - 4)
        self.dirs = [(self.u32(directories + 8 * i), self.u32(directories + 8 * i + 4)) for i in range(min(count, 16))]
        self.sections = []
        table = opt + optional_size
        for i in range(sections):
            s = table + 40 * i
            size, rva, raw_size, raw = self.u32(s + 8), self.u32(s + 12), self.u32(s + 16), self.u32(s + 20)
            self.sections.append((rva, max(size, raw_size), raw, raw_size))

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset(self, rva):
        for start, size, raw, raw_size in self.sections:
            if start <= rva < start + size:
                if rva - start >= raw_size:
                    return None  # uninitialised data: reads as zeros
                return raw + rva - start
        raise ValueError("address 0x%x is in no section" % rva)

    def pointer(self, rva):
        at = self.offset(rva)
        if at is None:
            return 0
        return struct.unpack_from("<Q" if self.pe64 else "<I", self.data, at)[0]

    def cstr(self, rva):
        at = self.offset(rva)
        end = self.data.index(b"\0", at)
        return self.data[at:end].decode("latin-1")

    def directory(self, index):
        return self.dirs[index] if index < len(self.dirs) else (0, 0)

    def thunk_names(self, rva):
        """(index, name or None for an ordinal) of a name table ending in 0."""
        step = 8 if self.pe64 else 4
        ordinal = 1 << (63 if self.pe64 else 31)
        i = 0
        while True:
            entry = self.pointer(rva + step * i)
            if entry == 0:
                return
            yield i, None if entry & ordinal else self.cstr((entry & 0x7FFFFFFF) + 2)
            i += 1

    def exports(self):
        rva, size = self.directory(0)
        if not rva:
            return set()
        count, names = self.u32(self.offset(rva + 24)), self.u32(self.offset(rva + 32))
        return {self.cstr(self.u32(self.offset(names + 4 * i))) for i in range(count)}

    def imports(self, delay_descriptors=()):
        """(dll, [(slot rva, name)], delayed) for each imported DLL; `delay_descriptors` are the
        descriptors' addresses where the directory does not list them."""
        result = []
        rva, _ = self.directory(1)
        while rva:
            names, dll_name, iat = self.u32(self.offset(rva)), self.u32(self.offset(rva + 12)), self.u32(self.offset(rva + 16))
            if dll_name == 0:
                break
            step = 8 if self.pe64 else 4
            table = names or iat
            result.append((self.cstr(dll_name), [(iat + step * i, n) for i, n in self.thunk_names(table)], False))
            rva += 20
        rva, _ = self.directory(13)
        starts = [rva] if rva else []
        starts += [address - self.base for address in delay_descriptors]
        for rva in starts:
            attributes, dll_name = self.u32(self.offset(rva)), self.u32(self.offset(rva + 4))
            iat, names = self.u32(self.offset(rva + 12)), self.u32(self.offset(rva + 16))
            if dll_name == 0:
                break
            if not attributes & 1:  # old form: addresses instead of offsets
                dll_name, iat, names = dll_name - self.base, iat - self.base, names - self.base
            step = 8 if self.pe64 else 4
            result.append((self.cstr(dll_name), [(iat + step * i, n) for i, n in self.thunk_names(names)], True))
        return result


def delay_descriptors(nm, program):
    symbols = subprocess.run([nm, program], check=True, capture_output=True, text=True).stdout
    return [int(m.group(1), 16) for m in re.finditer(r"^([0-9a-fA-F]+) \w _*DELAY_IMPORT_DESCRIPTOR_", symbols, re.M)]


def find_dll(name, folders):
    for folder in folders:
        for candidate in (name, name.lower()):
            path = os.path.join(folder, candidate)
            if os.path.isfile(path):
                return path
    return None


def check(nm, program, extra_folders):
    image = Image(program)
    # The loader's own DLLs first: a build's folder also holds stand-ins of system DLLs.
    folders = WINE_DLLS.get(image.machine, []) + list(extra_folders)
    faults = []
    exports = {}
    descriptors = delay_descriptors(nm, program)
    if not descriptors and image.directory(13)[0] == 0 and "__delayLoadHelper2" in subprocess.run(
            [nm, program], capture_output=True, text=True).stdout:
        faults.append("delay-loads, but its delay-import descriptors cannot be found (stripped?)")
    for dll, entries, delayed in image.imports(descriptors):
        if dll.lower() not in exports:
            path = find_dll(dll, folders)
            exports[dll.lower()] = Image(path).exports() if path else None
        known = exports[dll.lower()]
        for slot, name in entries:
            label = "%s!%s" % (dll, name if name is not None else "#ordinal")
            if delayed and image.pointer(slot) == 0:
                faults.append("delay-import slot of %s is 0" % label)
            if name is None:
                continue
            if "@" in name:
                faults.append("import %s carries a stdcall decoration" % label)
            elif delayed and known is not None and name not in known:
                faults.append("import %s is not exported by %s" % (label, dll))
    return faults


def main(argv):
    remove = len(argv) > 1 and argv[1] == "--remove-on-fault"
    if remove:
        argv = argv[:1] + argv[2:]
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        faults = check(argv[1], argv[2], argv[3:])
    except (ValueError, struct.error, IndexError, subprocess.CalledProcessError) as error:
        faults = ["cannot read its imports: %s" % error]
    for fault in faults:
        print("%s: %s" % (argv[2], fault), file=sys.stderr)
    if faults and remove:
        os.remove(argv[2])
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
