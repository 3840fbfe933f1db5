#!/usr/bin/env python3
"""Writes the seed corpus of storage_rows_fuzz.cpp (see its input format) into
corpus/storage_rows."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "storage_rows")


def storage_list(*storages):
    """storages: (name, [(label, share, value1, flags), ...])"""
    out = bytes([len(storages)])
    for name, shares in storages:
        out += name + b"\0" + b"text\0" + struct.pack(">HHB", 0x0781, 0x5583, len(shares))
        for label, share, value1, flags in shares:
            out += label + b"\0" + share + b"\0" + struct.pack(">IIB", value1, 0, flags)
    return out


def seed(max_rows, rows, reply):
    return bytes([max_rows]) + struct.pack(">H", len(rows)) + rows + reply


ONE = storage_list((b"USB1", [(b"", b"share1", 0, 1)]))
SEEDS = {
    "first_reply": seed(15, b"", storage_list((b"USB1", [(b"", b"share1", 0, 1), (b"a", b"share2", 0, 0)]))),
    "same_reply": seed(15, ONE, ONE),
    "value_changed": seed(15, ONE, storage_list((b"USB1", [(b"", b"share1", 9, 3)]))),
    "names_in_other_case": seed(15, ONE, storage_list((b"usb1", [(b"", b"SHARE1", 0, 1)]))),
    "duplicate_unmounted_first": seed(15, b"", storage_list((b"USB1", [(b"", b"d", 0, 0), (b"", b"D", 0, 1)]))),
    "duplicate_across_storages": seed(15, b"", storage_list((b"USB1", [(b"x", b"d", 0, 1)]), (b"usb1", [(b"y", b"d", 1, 1)]))),
    "row_gone": seed(15, ONE, storage_list((b"USB9", [(b"", b"other", 0, 1)]))),
    "at_the_bound": seed(2, ONE, storage_list((b"S", [(b"", b"%d" % i, 0, 1) for i in range(6)]))),
    "rows_past_the_bound": seed(1, storage_list((b"S", [(b"", b"a", 0, 1), (b"", b"b", 0, 1)])),
                                storage_list((b"S", [(b"", b"c", 0, 1)]))),
    "control_and_separators": seed(15, b"", storage_list((b"U\r\n[x]", [(b"l\x01\x7f", b"a\\b/c\td", 0, 1)]))),
    "long_names": seed(15, b"", storage_list((b"N" * 31, [(b"L" * 1024, b"s" * 1024, 0, 1)]))),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
