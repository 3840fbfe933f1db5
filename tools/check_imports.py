#!/usr/bin/env python3
"""Checks the import closure of a privileged program (an install tool, the helper service): a
DLL it imports loads before its first line, from the program's own folder first, unless it is
one of Windows' known DLLs, which load from the system folder together with the DLLs they
import. So each static import must be a known DLL, or comctl32 with the common-controls 6
dependency in the program's manifest (then the side-by-side copy loads); such a DLL that is no
known one loads its own imports the usual way, so those must be known DLLs in turn (read from
Wine's copy of the DLL, the only one here). Delay imports load on their first call, from the
system folder (common/system_library.h), and are not part of the closure.
Usage: check_imports.py OBJDUMP PROGRAM [MANIFEST [DLL_FOLDER...]]"""

import os
import re
import subprocess
import sys

KNOWN = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll",
         "oleaut32.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "ws2_32.dll",
         "imagehlp.dll", "psapi.dll", "sechost.dll", "combase.dll", "normaliz.dll", "imm32.dll", "msctf.dll",
         "shcore.dll", "nsi.dll", "wldap32.dll", "difxapi.dll", "clbcatq.dll", "gdiplus.dll"}
# Loaded into every process before any import: never looked for in the program's folder.
ALWAYS_LOADED = {"ntdll.dll", "kernelbase.dll", "kernel32.dll"}
DLL_FOLDERS = ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/wine/x86_64-windows",
               "/usr/lib64/wine/x86_64-windows"]


def imports_of(objdump, path):
    dump = subprocess.run([objdump, "-p", path], check=True, capture_output=True, text=True).stdout
    return [m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)]


def find_dll(name, folders):
    for folder in folders:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            return path
    return None


def closure_faults(objdump, program, side_by_side, folders):
    """Each chain of imports that ends at a DLL the loader would look for beside the program."""
    faults, seen = [], set()

    def walk(path, chain):
        for name in imports_of(objdump, path):
            if name in KNOWN or name in ALWAYS_LOADED or name in seen:
                continue
            seen.add(name)
            if name == "comctl32.dll" and side_by_side:
                found = find_dll(name, folders)
                if not found:
                    faults.append(chain + [name + " (its imports cannot be read)"])
                else:
                    walk(found, chain + [name])
                continue
            faults.append(chain + [name])

    walk(program, [os.path.basename(program)])
    return faults


def main(objdump, program, manifest=None, *folders):
    imports = imports_of(objdump, program)
    text = open(manifest, encoding="utf-8").read() if manifest else ""
    side_by_side = re.search(r'name="Microsoft\.Windows\.Common-Controls"[^>]*version="6\.', text) is not None
    faults = closure_faults(objdump, program, side_by_side, list(folders) + DLL_FOLDERS)
    for chain in faults:
        print(f"{program}: {' -> '.join(chain)}, which would load from the program's folder")
    return 1 if faults or not imports else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
