"""A flood of search replies: hosts that answer each search with a hundred servers each.

Servers: 10.77.0.14-19, .22-24, .26-29, .34-37, .39, .48 and .49 (twenty hosts, 2,000 more
servers a search).  This file holds the "lan_search" lock (its name): it searches.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))

from simctl import Simulator  # noqa: E402
from test_devices import ok  # noqa: E402

HOSTS = ["10.77.0.%d" % n for n in (14, 15, 16, 17, 18, 19, 22, 23, 24, 26, 27, 28, 29, 34, 35,
                                     36, 37, 39, 48, 49)]
FLOOD = 100        # servers each host makes up beside its own
MAX_SERVERS = 256  # what the library lists at most
MAX_DETECTED = 1024  # rows of the detected-server list between two searches
# The window thread is to answer within a few hundred milliseconds; on a loaded machine a
# wait is allowed far more, and an unbounded flood held it for many seconds.
WAIT_LIMIT_MS = 3000


def test_a_flood_of_servers_is_bounded_and_the_window_keeps_answering(lan_ns, harness):
    h = harness
    ok(h.command("register"))
    with Simulator(HOSTS, netns=lan_ns, discovery=True, max_seconds=240) as sim:
        for command in ("GET USB_DEVICE_LIST", "GET USB_DEVICE_LIST_EX", "GET USB_DEVICE_LIST_EX_II"):
            sim.set_reply("*", command, b"\0")
        sim.identity("*", flood=FLOOD, flood_gap=0.02)
        ok(h.command("probe start every=20"))
        ok(h.command("start mode=1 timer=10000 broad=0"))
        # Two searches' floods, then 30 s more of what follows them.
        time.sleep(45)
        probe = ok(h.command("probe stop"))
        handles = ok(h.command("enumservers"))["handles"]
        detected = h.command("detected")["query_count"]
        sent = len([e for e in sim.log() if e.get("proto") == "search_reply"])
    figures = dict(probe, replies_sent=sent, listed=len(handles), detected=detected)
    assert len(HOSTS) <= len(handles) <= MAX_SERVERS, figures
    assert detected <= MAX_DETECTED, figures
    assert probe["count"] > 100 and probe["timeouts"] == 0, figures
    assert probe["max_ms"] < WAIT_LIMIT_MS, figures
    # The library went on searching through the flood: every host flooded more than once.
    assert sent >= len(HOSTS) * (FLOOD + 1) * 2, figures


def test_one_flooding_host_cannot_keep_a_later_server_out(lan_ns, harness):
    """One host answers each search with 300 made-up servers, all at its own address; a server
    that starts answering later is listed all the same, and the host holds two rows at most."""
    h = harness
    flooder, late = HOSTS[0], HOSTS[1]
    ok(h.command("register"))
    with Simulator([flooder, late], netns=lan_ns, discovery=True, max_seconds=200) as sim:
        for command in ("GET USB_DEVICE_LIST", "GET USB_DEVICE_LIST_EX", "GET USB_DEVICE_LIST_EX_II"):
            sim.set_reply("*", command, b"\0")
        sim.identity(flooder, flood=300, flood_gap=0.005)
        sim.silent(late)
        ok(h.command("start mode=1 timer=3000 broad=0"))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and len([e for e in sim.log() if e.get("flood") == 299]) < 2:
            time.sleep(1)
        sim.silent(late, on=False)
        listed = []
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and late not in listed:
            time.sleep(1)
            listed = [s["ip"] for s in ok(h.command("servers"))["servers"]]
    assert late in listed, listed
    assert listed.count(flooder) <= 2, listed
