#!/usr/bin/python3
"""Checks the export directory of a built Pnxscapi.dll against the export table header: every
name at its ordinal, nothing else, and no decorated (stdcall "@N") names. In a 32-bit build each
export must take off the stack exactly what its callers push: a stdcall export returns with
"ret N" where N is four bytes per argument of ARGUMENTS (a plain "ret" for none), and an export
whose callers may pass any arguments returns with a plain "ret", leaving the stack to them.
Usage: check_exports.py OBJDUMP DLL TABLE_HEADER"""

import re
import subprocess
import sys

# The arguments each export takes, by name: a count of 32-bit stack slots (every argument is a
# handle, a pointer or a number of at most 32 bits in the 32-bit build), or CALLER for an export
# whose callers may pass any arguments (the callee takes none off the stack).
CALLER = None
ARGUMENTS = {
    "PnxInitialize": 0, "PnxUninitialize": 0, "PnxRegisterNotification": 2, "PnxUnRegisterNotification": 1,
    "PnxDebugMode": 2, "PnxInitBroadcastAddr": 2, "PnxGetBroadcastAddr": 4, "PnxSetBroadcastAddr": 3,
    "PnxSetPortAndRuleNumber": 3, "PnxSetSearchFilter": 3, "PnxGetServiceProperties": 2, "PnxStartService": 2,
    "PnxEndService": 1, "PnxSuspendService": 2, "PnxResumeService": 2, "PnxRenewService": 2,
    "PnxConnectUsbDevice": 7, "PnxDisconnectUsbDevice": 4, "PnxConnectCancel": 1, "PnxZkuptpConnection": CALLER,
    "PnxSetAutoConnect": 3, "PnxGetServerInfo": 3, "PnxEnumServers": 3, "PnxGetUsbDeviceInfo": 4,
    "PnxGetHPnxSv": 2, "PnxSetUsbDeviceInfo": 3, "PnxEnumUsbDevices": 4, "PnxInitUsbDeviceInfo": 3,
    "PnxFreeUsbDeviceInfo": 3, "PnxGetDefaultPropertyInfo": 2, "PnxSetDefaultPropertyInfo": 2, "PnxGetHPnxDv": 2,
    "PnxGetPrinterInfo": 6, "PnxFreePrinterInfo": 2, "PnxGetZkuptpDriverVersion": 2, "PnxConvertOldUsbData": 3,
    "PnxRenewUsbDevices": 3, "PnxGetComPortInfo": 3, "PnxGetUsbDevicePath": 4, "PnxConnectStart": 2,
    "PnxConnectStop": 1, "PnxEnumConnect": 3, "PnxConnectInterruption": 6, "PnxDisconnectInterruption": 5,
    "PnxConvertProperty": 5, "PnxSafeRemovalDevice": 2, "PnxGetPcAddress": 5, "PnxGetConnectAction": 2,
    "PnxGetNasInfo": 3, "PnxInitNasInfo": 2, "PnxFreeNasInfo": 2, "PnxGetDeviceType": 2, "PnxEnumNasDevices": 4,
    "PnxNasConnectDrive": 3, "PnxNasSafeRemove": 3, "PnxDefaultNasName": 2, "PnxSetPrinterInfo": 4,
    "PnxGetOwnershipInterface": 2, "PnxSetOwnershipInterface": 2, "PnxGetOwnershipReleaseTime": 2,
    "PnxSetOwnershipReleaseTime": 2, "PnxSetBroadcastAddrMemory": 3, "PnxRegisterSpecialNotification": 2,
    "PnxSetFilteringHIDevice": 3, "PnxGetRdpPort": 2, "PnxSetRdpPort": 2, "PnxSetSearchFilterEx": 3,
    "PnxDetectedServer": 3, "PnxGetDefaultPropertyInfoEx": 4, "PnxSetDefaultPropertyInfoEx": 4,
    "PnxDeleteAutoConnect": 3, "PnxSetSearchFilterRefresh": 0, "PnxGetBlackoutInfo": 2, "PnxSetBlackoutInfo": 2,
    "PnxSetServerOption": 3, "PnxGetServerParam": 2, "PnxSetServerParam": 3, "PnxSetDeviceListPacket": CALLER,
    "PnxEnumDeviceInstanceId": 5, "PnxGetDeviceParam": 2, "PnxSetDeviceParam": 3,
}


def first_return(objdump, dll, text, ordinal, base):
    """The first return instruction of the export with this ordinal, as the disassembler shows it."""
    image_base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", text, flags=re.M).group(1), 16)
    rva = re.search(r"\[\s*%d\] \+base\[\s*%d\]\s+([0-9a-fA-F]+) Export RVA" % (ordinal - base, ordinal), text)
    start = image_base + int(rva.group(1), 16)
    code = subprocess.run([objdump, "-d", "--start-address=%#x" % start, "--stop-address=%#x" % (start + 4096), dll],
                          check=True, capture_output=True, text=True).stdout
    for line in code.splitlines():
        fields = line.split("\t")
        if len(fields) >= 3 and fields[2].split()[:1] in (["ret"], ["retl"]):
            return fields[2].strip()
    return None


def popped_bytes(ret):
    """The bytes a return instruction takes off the stack: "ret $0xc" 12, "ret" 0, None for none."""
    if ret is None:
        return None
    operand = ret.split()[1:]
    return int(operand[0].lstrip("$"), 16) if operand else 0


def main(objdump, dll, header):
    table = {name: int(num) for num, name in re.findall(r"X\((\d+), (\w+)\)", open(header).read())}
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    base = int(re.search(r"Ordinal Base\s+(\d+)", text).group(1))
    section = text.split("[Ordinal/Name Pointer] Table", 1)[1]
    exported = {}
    for index, name in re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)", section, flags=re.M):
        exported[name] = int(index) + base
    problems = [n for n in exported if "@" in n or n.startswith("_")]
    problems += ["%s missing or at %s" % (n, exported.get(n)) for n, o in table.items() if exported.get(n) != o]
    problems += ["%s not in the table" % n for n in exported if n not in table]
    problems += ["%s has no argument count in the checker" % n for n in table if n not in ARGUMENTS]
    if "file format pei-i386" in text:
        for name in sorted(n for n in table if n in ARGUMENTS):
            ret = first_return(objdump, dll, text, table[name], base)
            wanted = 0 if ARGUMENTS[name] is CALLER else 4 * ARGUMENTS[name]
            if popped_bytes(ret) != wanted:
                problems.append("%s returns with %r: it must take %d bytes off the caller's stack" % (name, ret, wanted))
    for p in problems:
        print(p)
    print("%d exports checked, %d problems" % (len(exported), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
