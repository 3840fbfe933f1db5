#!/usr/bin/env python3
"""Writes the seed corpus of use_request_fuzz.cpp (steps with request-use datagrams) into corpus/use_request."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "use_request")


def datagram(command, device=b"Printer", locations=b"H1-2", pc=b"pc-a", seconds=0, length=None):
    body = struct.pack(">H", command) + bytes([0, 0x11, 0x22, 0x33, 0x44, 0x55]) + struct.pack(">HH", 0x4B8, 5)
    body += device + b"\0" + locations + b"\0" + pc + b"\0" + struct.pack(">I", seconds)
    total = 2 + len(body)
    return struct.pack(">H", total if length is None else length) + body


def step(op, body=None):
    """One step: its operation byte, and for a datagram its 2-byte length and bytes."""
    return bytes([op]) + (b"" if body is None else struct.pack(">H", len(body)) + body)


def answer(choice):
    return step(6 | choice << 3)


HOLDER_A, HOLDER_B, REQUESTER, STRANGER, HOLDER_TICK, REQUESTER_TICK = 0, 1, 2, 3, 4, 5

SEEDS = {
    "request": step(HOLDER_A, datagram(1)),
    "second_requester_busy": step(HOLDER_A, datagram(1)) + step(HOLDER_B, datagram(1)) + step(HOLDER_A, datagram(1)),
    "accept_then_refuse": step(HOLDER_A, datagram(1)) + answer(0) + answer(1),
    "countdown_ticks_cancel": step(HOLDER_A, datagram(1)) + answer(2) + step(HOLDER_TICK) + step(HOLDER_TICK)
    + step(HOLDER_A, datagram(10)) + step(HOLDER_A, datagram(1)) + step(HOLDER_A, datagram(2)),
    "requester_countdown_released": step(REQUESTER, datagram(9, seconds=120)) + step(REQUESTER_TICK)
    + step(REQUESTER, datagram(11, seconds=69)) + step(REQUESTER_TICK) + step(REQUESTER, datagram(5))
    + step(REQUESTER_TICK) + step(REQUESTER, datagram(7)),
    "busy_with_own_request": step(7 | 8) + step(HOLDER_A, datagram(1)) + step(7 | 8) + step(HOLDER_A, datagram(1)),
    "stranger_answers": step(STRANGER, datagram(3)) + step(STRANGER, datagram(6)) + step(REQUESTER, datagram(3)),
    "long": step(HOLDER_A, datagram(1, device=b"D" * 300, locations=b"L" * 1023, pc=b"P" * 1023)),
    "length_above": step(HOLDER_A, datagram(1, length=200)),
    "unterminated": step(REQUESTER, datagram(1)[:30]),
}

os.makedirs(OUT, exist_ok=True)
for name in os.listdir(OUT):
    os.remove(os.path.join(OUT, name))
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
