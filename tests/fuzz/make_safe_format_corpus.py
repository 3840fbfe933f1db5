#!/usr/bin/env python3
"""Writes the seed corpus of safe_format_fuzz.cpp (see its input format) into corpus/safe_format."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "safe_format")

NONE, TEXT, NUMBER = 0, 1, 2
EACH_TEXT = 4


def seed(kind, capacity, fmt, arg=b""):
    return bytes([kind | ((capacity - 1) << 3)]) + fmt + b"\0" + arg


SEEDS = {
    "install_text": seed(TEXT, 32, b"Install %s now", b"Quelbo"),
    "hex_prefix_text": seed(TEXT, 8, b"[%#06x]", b"x"),
    "hex_prefix_empty": seed(TEXT, 32, b"%#010X", b""),
    "wide_width": seed(TEXT, 32, b"%4295s|after", b"a"),
    "huge_width": seed(NUMBER, 4, b"%99999999999d|", b"\x07"),
    "precision": seed(TEXT, 16, b"[%-05.2s]", b"xyz"),
    "negative_zero_pad": seed(NUMBER, 32, b"[%#05d] %d", b"\xfd\xff\xff\xff\xff\xff\xff\xff"),
    "int64_hex": seed(NUMBER, 32, b"%#I64X %lu", b"\xef\xbe\x00\x00"),
    "percents": seed(NONE, 32, b"100%% done, 50% de %s, trailing %"),
    "utility_texts": seed(TEXT | EACH_TEXT, 32, b"%s is using it, %s %d %%s", b"PC-7"),
    "char": seed(NUMBER, 32, b"[%3c][%c]", b"\x41"),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
