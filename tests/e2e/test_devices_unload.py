"""Unregistering inside the handler of a message the library sends, then FreeLibrary there:
the library's code that sent it (the connect worker for a phase, the service or a server
window for the others) must find itself still mapped when the handler returns. Both calls
return soon and the process runs on without a fault.  Holds the "lan_search" lock: it searches.
The same beside a spooler that hangs.
"""

import os
import time

import pytest

from conftest import Harness
from test_devices import THIS_PC, ok, wait_until  # sets the path to the simulator
from simctl import Simulator  # noqa: E402
from test_devices_connect import B, START, PERMIT, RESULT, END, bridge, start, device_of  # noqa: F401

# A connect phase (sent by the worker) or a message sent on the client's own thread.
HOOKS = [START, PERMIT, RESULT, END, "PNXN_SERVER", "PNXN_DEVICE", "PNXN_COMPLETE", "PNXN_NETWORK"]


@pytest.mark.parametrize("hook", HOOKS, ids=[str(h) for h in HOOKS])
def test_unregister_and_unload_inside_each_message_kind(lan_ns, harness, bridge, hook):  # noqa: F811
    h = harness
    ok(h.command("register driver=%s" % bridge.bus))
    with Simulator([B], netns=lan_ns, discovery=True, max_seconds=280) as sim:
        sim.set_bridge(*bridge.address)
        # Only a disconnect (of a device this PC uses) asks for Permit.
        fields = {"user": THIS_PC} if hook == PERMIT else {}
        sim.plug(B, name="Going", port="1", location="7-1", **fields)
        if hook in ("PNXN_SERVER", "PNXN_DEVICE"):
            # The first of its kind comes while the service finds the server and its devices.
            ok(h.command("messagehook %s unregister=1 unload=1" % hook))
            ok(h.command("start mode=1 timer=60000 broad=0"))
        else:
            server = start(h, [B])[B]
            device = device_of(h, server, "Going")["device"]
            if hook == "PNXN_NETWORK":
                # A resume that renews all sweeps the servers not seen again: notices open and close it.
                ok(h.command("messagehook %s unregister=1 unload=1" % hook))
                ok(h.command("resume mode=1 timer=60000 broad=4"))
            elif hook == "PNXN_COMPLETE":
                ok(h.command("messagehook %s unregister=1 unload=1" % hook))
                ok(h.command("connect %s wait=0 action=1" % device))
            else:
                ok(h.command("phasehook phase=%d unregister=1 unload=1" % hook))
                request = "disconnect %s action=1" if hook == PERMIT else "connect %s wait=0 action=1"
                ok(h.command(request % device))
        found = wait_until(h, lambda: [line for line in h.lines if line.get("type") == "hook"], 90)[0]
        print("%s: unregister %d ms, FreeLibrary %d ms" % (hook, found["unregister_ms"], found["unload_ms"]))
        assert found["unregister"] == 1 and found["unload"] == 1
        assert found["unregister_ms"] < 10000 and found["unload_ms"] < 10000
        time.sleep(15)
        assert h.proc.poll() is None, h.stderr
        assert h.command("help")["ok"]


def test_a_driver_that_does_not_answer_holds_no_call_and_no_unregistration(lan_ns, harness, bridge):  # noqa: F811
    """The bus driver answers nothing for 60 s: a driver export fails within its bound instead,
    a connect whose worker is inside a driver call ends, and the unregistration beside it
    returns within its bound; the process answers throughout."""
    h = harness
    ok(h.command("register driver=%s" % bridge.bus))
    with Simulator([B], netns=lan_ns, discovery=True, max_seconds=280) as sim:
        sim.set_bridge(*bridge.address)
        sim.plug(B, name="Unanswered", port="1", location="13-1")
        server = start(h, [B])[B]
        device = device_of(h, server, "Unanswered")["device"]
        assert bridge.ask("delay 60000") == "OK"
        try:
            began = time.monotonic()
            assert h.command("zkuptpconnection", timeout=90)["connected"] == 0
            print("PnxZkuptpConnection: %.1f s" % (time.monotonic() - began))
            assert time.monotonic() - began < 15
            mark = len(h.notifications())
            ok(h.command("connect %s wait=0 action=1" % device))
            # After Start the worker asks the driver for the port before any command.
            wait_until(h, lambda: [n for n in h.notifications()[mark:] if n.get("phase") == START], 30)
            assert h.command("help")["ok"]
            began = time.monotonic()
            ok(h.command("unregister", timeout=90))
            print("PnxUnRegisterNotification: %.1f s" % (time.monotonic() - began))
            assert time.monotonic() - began < 20
            assert h.command("help")["ok"]
            assert sim.commands(B, kind="connect") == []
        finally:
            bridge.ask("delay 0")
        assert h.proc.poll() is None, h.stderr


def test_unregister_and_unload_beside_a_spooler_hung_in_enum_printers(lan_ns, paths, monkeypatch):
    """The printer watcher and a device's Auto Printer hang inside EnumPrinters: unregistration
    and FreeLibrary return, the process runs on, and once the spooler answers again both
    threads end on their own."""
    monkeypatch.setenv("QZ_DLLOVERRIDES", "winspool.drv=n,b")
    monkeypatch.setenv("QZ_FAKE_SPOOLER", "e2e_hung_enum_%d" % os.getpid())
    h = Harness(paths)

    def entered(count):
        deadline = time.monotonic() + 30  # the watcher looks every 5 s
        while h.command("fakespooler")["entered"] < count:
            assert time.monotonic() < deadline, "the spooler was not asked %d times" % count
            time.sleep(0.5)

    try:
        with Simulator([B], netns=lan_ns, discovery=True, max_seconds=280) as sim:
            sim.plug(B, name="Stuck", port="1", location="8-1", interfaces=[[7, 1]])
            ok(h.command("fakespooler hang=0"))
            # A registry store of its own, which keeps the device's printer list.
            ok(h.command("register location=HCU\\Software\\QZ-hung-enum-%d" % os.getpid()))
            server = start(h, [B])[B]
            device = device_of(h, server, "Stuck")["device"]
            ok(h.command("fakespooler hang=1"))
            entered(1)  # the printer watcher
            settings = ok(h.command("deviceinfo %s" % device))["info"]
            # Auto Printer on, watching a printer list of the device's own (its start asks the
            # spooler on its own thread only).
            ok(h.command("setdeviceproperty %s property=%d printer=%d manual=QZStuckJet" % (
                device, settings["property"] | 0x8, settings["printer"] | 0x1 | 0x4)))
            ok(h.command("renewdevices %s mode=2" % server))
            entered(2)  # the device's Auto Printer
            timings = {}
            for step in ("unregister", "unload"):
                began = time.monotonic()
                result = h.command(step, timeout=90)
                timings[step] = time.monotonic() - began
                assert result["result"] == 1, result
            print("unregister %.1f s, FreeLibrary %.1f s" % (timings["unregister"], timings["unload"]))
            assert timings["unregister"] < 15 and timings["unload"] < 10
            time.sleep(5)
            assert h.proc.poll() is None, h.stderr
            ok(h.command("fakespooler hang=0"))
            time.sleep(5)  # the threads end and take the library with them
            assert h.proc.poll() is None, h.stderr
            assert h.command("help")["ok"]
    finally:
        h.command("fakespooler hang=0")
        h.close()
