#!/usr/bin/env python3
"""Checks the static imports of a privileged program (an install tool, the helper service): a
DLL it imports loads before its first line, from the program's own folder first, so each must
be one of Windows' known DLLs (always taken from the system folder), or comctl32 with the
common-controls 6 dependency in the program's manifest (then the side-by-side copy loads).
Usage: check_imports.py OBJDUMP PROGRAM [MANIFEST]"""

import re
import subprocess
import sys

KNOWN = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll",
         "oleaut32.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "ws2_32.dll",
         "imagehlp.dll", "psapi.dll", "sechost.dll", "combase.dll", "normaliz.dll"}


def main(objdump, program, manifest=None):
    dump = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    imports = [m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)]
    text = open(manifest, encoding="utf-8").read() if manifest else ""
    side_by_side = re.search(r'name="Microsoft\.Windows\.Common-Controls"[^>]*version="6\.', text) is not None
    bad = [n for n in imports if n not in KNOWN and not (n == "comctl32.dll" and side_by_side)]
    for name in bad:
        print(f"{program}: imports {name}, which would load from the program's folder")
    return 1 if bad or not imports else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
