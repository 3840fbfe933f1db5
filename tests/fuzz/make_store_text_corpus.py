#!/usr/bin/env python3
"""Writes the seed corpus of store_text_fuzz.cpp (see its input format) into corpus/store_text."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "store_text")


def seed(room, *fields):
    return bytes([room]) + b"\0".join(f.encode("latin-1") for f in fields)


KEY = "0A5C0001&001122334455&1-2&Victim"
SEEDS = {
    "plain": seed(200, "USB Disk", "1-1", "SN0001", "QZSRV-52", "My Disk"),
    "trailing_crlf": seed(200, "Printer\r\n", "1-1,1-2", "", "host", ""),
    "planted_section": seed(200, "Evil\r\n[%s]\r\nFAVORITE_NAME=x\r\nPROPERTY=0009\r\n[zz" % KEY,
                            "1-1", "", "h", ""),
    "planted_connect_mark": seed(200, "x", "1-1\n[Connect]\n%s=0" % KEY, "SN\r[a]", "h\x7f\x01", "f\n=1"),
    "breaks_in_names": seed(40, "a[b]c=d;e\\f\tg", "l;o=c", "", "", ""),
    "long_name": seed(120, "n" * 400, "1-1", "", "", ""),
    "tiny_room": seed(5, "n" * 300, "1-1", "", "", ""),
    "blanks": seed(255, "  many    blanks  ", " 1-1 ", "  ", "\t", " "),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
