"""Servers that answer slowly: a steady one gets its whole list, and one that sends a byte at a
time never holds the caller of a blocking exchange beyond its bound.

Servers: 10.77.0.34 and .35 (level 4).  This file holds the "lan_search" lock (its name): it
searches.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))

from simctl import Simulator  # noqa: E402
from test_devices import ok, wait_until, wait_servers, devices_of  # noqa: E402

SLOW = "10.77.0.34"
TRICKLE = "10.77.0.35"
BOUND_S = 30  # the longest one exchange runs
LIST_EX_II = "GET USB_DEVICE_LIST_EX_II"


def test_a_server_that_answers_slowly_but_steadily_gets_its_whole_list(lan_ns, harness):
    h = harness
    ok(h.command("register"))
    with Simulator([SLOW], netns=lan_ns, discovery=True, max_seconds=120) as sim:
        for i in range(240):
            sim.plug(SLOW, name=("Slow device %03d" % i).ljust(48, "."), port=str(i + 1),
                     location="1-%d" % (i + 1), vid=0x0A5C, pid=0x0001, interfaces=[[8, 6]])
        assert -(-len(sim.usb_reply(SLOW, LIST_EX_II)) // 512) == 80  # fragments of 512 bytes
        # Every fragment 50 ms late: the list takes 4 s, twice the time-out of one answer.
        sim.fault(SLOW, "trickle", count=-1, size=512, seconds=0.05, command=LIST_EX_II)
        ok(h.command("special options=2"))  # network-error notices on
        mark = sim.mark()
        ok(h.command("start mode=1 timer=60000 broad=0"))
        server = wait_servers(h, [SLOW])[SLOW]
        wait_until(h, lambda: len(devices_of(h, server)) == 240, timeout=40)
        assert [r for r in sim.requests(SLOW, mark) if r[0] == 1] == [(1, 0)]
        assert h.notifications("PNXN_NETWORK") == []
        assert not ok(h.command("serverinfo %s" % server))["info"]["status"] & 0x4


def test_a_server_sending_a_byte_a_second_holds_a_blocking_renew_only_to_its_bound(lan_ns, harness):
    h = harness
    ok(h.command("register"))
    with Simulator([TRICKLE], netns=lan_ns, discovery=True, max_seconds=150) as sim:
        sim.plug(TRICKLE, name="Trickled", port="1", location="1-1", vid=0x0A5C, pid=0x0001)
        sim.plug(TRICKLE, name="Trickled too", port="2", location="1-2", vid=0x0A5C, pid=0x0002)
        ok(h.command("start mode=1 timer=60000 broad=0"))
        server = wait_servers(h, [TRICKLE])[TRICKLE]
        wait_until(h, lambda: devices_of(h, server))
        # One byte per fragment, each just inside the one-second wait for it: without a bound
        # the renew would take a second for each byte of the list (over 300 here).
        sim.fault(TRICKLE, "trickle", count=-1, size=1, seconds=0.95, command=LIST_EX_II)
        mark = sim.mark()
        started = time.monotonic()
        ok(h.command("renewdevices %s mode=2" % server, timeout=120))
        held = time.monotonic() - started
        fragments = [r for r in sim.requests(TRICKLE, mark) if r[0] == 2]
        assert len(fragments) > 10, fragments  # the server did answer, slowly
        assert held < BOUND_S + 20, held
