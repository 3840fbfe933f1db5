#!/usr/bin/env python3
"""Writes the seed corpus of pipe_record_fuzz.cpp (the bytes a client writes to the helper
service's pipe) into corpus/pipe_record."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "pipe_record")


def record(code, driver, port):
    return struct.pack("<H", code) + driver.ljust(256, b"\0")[:256] + port.ljust(32, b"\0")[:32]


SEEDS = {
    "add_pair": record(1, b"QZ Test Driver", b"USB001"),
    "remove_pair": record(2, b"QZ Test Driver", b"USB001"),
    "clear_all": record(3, b"Dummy", b"Dummy"),
    "setup_mode": record(4, b"SOFTWARE\\Victim", b"\x01\x02"),
    "stop": record(0xFFFF, b"", b""),
    "unterminated": record(1, b"d" * 256, b"p" * 32),
    "one_byte": b"\x01",
    "one_short": record(1, b"QZ Test Driver", b"USB001")[:-1],
    "two_records": record(1, b"a", b"b") + record(3, b"Dummy", b"Dummy"),
    "oversized": record(1, b"x", b"y") + b"\xff" * 4096,
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
