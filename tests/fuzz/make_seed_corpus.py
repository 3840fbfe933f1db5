#!/usr/bin/env python3
"""Writes the seed corpora of the request/response targets (rwp_reply_fuzz.cpp,
rwp_channel_fuzz.cpp, rwp_blocking_fuzz.cpp; see their input formats) into corpus/<target>."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def reply(kind, more, offset, data, length=None):
    length = len(data) if length is None else length
    return struct.pack(">HHHH", kind, more, offset, length) + data


def seed(setup, *datagrams):
    return bytes([setup]) + b"".join(struct.pack(">H", len(d)) + d for d in datagrams)


def again(datagram):
    """A datagram of the channel target that comes after the request was asked again."""
    return (0x8000 | len(datagram), datagram)


def channel_seed(setup, *datagrams):
    parts = [d if isinstance(d, tuple) else (len(d), d) for d in datagrams]
    return bytes([setup]) + b"".join(struct.pack(">H", n) + d for n, d in parts)


body = bytes((65 + (i * 7) % 26) for i in range(1300))
first = reply(1, 1, 0, body[:512])
middle = reply(2, 1, 512, body[512:1024])
last = reply(2, 0, 1024, body[1024:])
end = reply(3, 0, 1300, b"")

SEEDS = {
    "first_fragment": seed(0, first),
    "middle_fragment": seed(0, first, middle),
    "last_fragment": seed(0, first, middle, last),
    "end_reply": seed(0, first, middle, last, end),
    "end_reply_with_data": seed(0, reply(1, 0, 0, b"OK"), reply(3, 0, 2, b"deny")),
    "eight_byte_reply": seed(0, reply(1, 0, 0, b""), reply(3, 0, 0, b"")),
    "bad_type": seed(0, reply(2, 1, 0, body[:512])),
    "bad_length": seed(0, reply(1, 0, 0, b"0123456789", 600)),
    "bad_more": seed(0, reply(1, 7, 0, b"abc")),
    "gap_and_duplicate": seed(0, first, reply(2, 1, 1024, b"gap"), first, middle, middle),
    "overflow_small_buffer": seed(6, reply(1, 1, 0, b"12345678"), reply(2, 0, 8, b"9")),
    "no_reply_buffer": seed(1, first, middle, last, reply(3, 0, 1300, b"tail")),
    "short_datagram": seed(0, b"\x00\x01\x00"),
}

big = bytes((i * 13) & 0xFF for i in range(40960))
big_fragments = [reply(1 if o == 0 else 2, 1 if o + 512 < len(big) else 0, o, big[o:o + 512])
                 for o in range(0, len(big), 512)]

CHANNEL_SEEDS = {
    "whole_reply": channel_seed(0, first, middle, last, end, first),
    "forty_kilobytes": channel_seed(0, *big_fragments, reply(3, 0, len(big), b"")),
    "asked_again_mid_reply": channel_seed(0, first, middle, again(first), middle, last, end),
    "past_the_limit": channel_seed(3, reply(1, 1, 0, b"12345678"), reply(2, 0, 8, b"9")),
    "end_reply_with_data": channel_seed(2, reply(1, 0, 0, b""), reply(3, 0, 0, body[:1300])),
    "gap_and_duplicate": channel_seed(1, first, reply(2, 1, 1024, b"gap"), first, middle, middle),
}

BLOCKING_SEEDS = {
    "whole_reply": seed(1, first, middle, last),
    "forty_kilobytes": seed(0, *big_fragments),
    "empty_fragment_promising_more": seed(0, reply(1, 1, 0, b""), first, middle, last),
    "gap_and_stale": seed(0, first, reply(2, 1, 1024, b"gap"), first, middle, last),
    "overflow": seed(3, reply(1, 1, 0, b"12345678"), reply(2, 0, 8, b"9")),
    "no_buffer": seed(4, reply(1, 0, 0, b""), reply(1, 0, 0, b"x")),
    "bad_length": seed(2, reply(1, 0, 0, b"0123456789", 600)),
}

for target, seeds in (("rwp_reply", SEEDS), ("rwp_channel", CHANNEL_SEEDS), ("rwp_blocking", BLOCKING_SEEDS)):
    out = os.path.join(HERE, "corpus", target)
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
