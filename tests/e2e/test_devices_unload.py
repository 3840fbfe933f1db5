"""Unregistering inside a phase handler, then FreeLibrary there: the connect worker waits for
that handler, so the library must stay mapped until the worker is out of it. Both calls
return soon and the process runs on without a fault.  Holds the "lan_search" lock: it searches.
"""

import time

import pytest

from test_devices import THIS_PC, ok, wait_until  # sets the path to the simulator
from simctl import Simulator  # noqa: E402
from test_devices_connect import B, START, PERMIT, RESULT, END, bridge, start, device_of  # noqa: F401


@pytest.mark.parametrize("phase", [START, PERMIT, RESULT, END])
def test_unregister_inside_each_phase_then_unload(lan_ns, harness, bridge, phase):  # noqa: F811
    h = harness
    ok(h.command("register driver=%s" % bridge.bus))
    with Simulator([B], netns=lan_ns, discovery=True, max_seconds=280) as sim:
        sim.set_bridge(*bridge.address)
        # Only a disconnect (of a device this PC uses) asks for Permit.
        fields = {"user": THIS_PC} if phase == PERMIT else {}
        sim.plug(B, name="Going", port="1", location="7-1", **fields)
        server = start(h, [B])[B]
        device = device_of(h, server, "Going")["device"]
        ok(h.command("phasehook phase=%d unregister=1 unload=1" % phase))
        request = "disconnect %s action=1" if phase == PERMIT else "connect %s wait=0 action=1"
        ok(h.command(request % device))
        hook = wait_until(h, lambda: [line for line in h.lines if line.get("type") == "hook"], 90)[0]
        print("phase %d: unregister %d ms, FreeLibrary %d ms" % (phase, hook["unregister_ms"], hook["unload_ms"]))
        assert hook["unregister"] == 1 and hook["unload"] == 1
        assert hook["unregister_ms"] < 10000 and hook["unload_ms"] < 10000
        time.sleep(15)
        assert h.proc.poll() is None, h.stderr
        assert h.command("help")["ok"]
