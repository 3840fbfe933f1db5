"""A hostile server on the LAN: the texts it sends never plant settings in the client's store.

Server: 10.77.0.38 (level 4).  This file holds the "lan_search" lock (its name): it searches.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))

from simctl import Simulator  # noqa: E402
from test_devices import ok, wait_until, wait_servers, devices_of, PNXET_CONNECT  # noqa: E402
from conftest import wine_path  # noqa: E402

EVIL = "10.77.0.38"


def ini_sections(path):
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("utf-16") if data.startswith(b"\xff\xfe") else data.decode("latin-1")
    return [m.group(1) for m in re.finditer(r"^\s*\[([^\]\r\n]*)\]", text, re.M)]


def test_a_device_name_cannot_plant_a_section_for_another_device(lan_ns, harness, tmp_path):
    h = harness
    ini = tmp_path / "store.ini"
    ok(h.command('register location="%s"' % wine_path(str(ini))))
    with Simulator([EVIL], netns=lan_ns, discovery=True, max_seconds=120) as sim:
        mac = sim.identity(EVIL)[EVIL]["mac"]
        mac_text = re.sub(r"[^0-9A-Fa-f]", "", mac).upper()
        victim_key = "0A5C0001&%s&1-2&Victim" % mac_text
        planted = ("Evil\r\n[%s]\r\nFAVORITE_NAME=x\r\nPROPERTY=0009\r\n"
                   "[Connect]\r\n%s=0\r\n[zz" % (victim_key, victim_key))
        sim.plug(EVIL, name=planted, port="1", location="1-1", vid=0x0A5C, pid=0x0001, interfaces=[[7, 1]])
        ok(h.command("start mode=1 timer=60000 broad=0"))
        server = wait_servers(h, [EVIL])[EVIL]
        wait_until(h, lambda: devices_of(h, server))
        ((name, device),) = devices_of(h, server).items()
        assert "\r" not in name and "\n" not in name
        # A device only seen leaves nothing in the store; its settings, once stored, bring its
        # own section with its name.
        assert [s for s in ini_sections(str(ini)) if s != "CONFIG"] == []
        ok(h.command("setdeviceproperty %s property=2" % device["device"]))
        # The library's own section and the device's own: nothing else.
        sections = [s for s in ini_sections(str(ini)) if s != "CONFIG"]
        assert len(sections) == 1 and sections[0].startswith("0A5C0001&%s&1-1&Evil" % mac_text), sections

        # The device the name spoke of appears: it has no settings, so nothing is offered.
        sim.plug(EVIL, name="Victim", port="2", location="1-2", vid=0x0A5C, pid=0x0001, interfaces=[[7, 1]])
        ok(h.command("renewdevices %s mode=2" % server))
        wait_until(h, lambda: "Victim" in devices_of(h, server))
        offers = [n for n in h.notifications("PNXN_DEVICE") if n["kind"] == PNXET_CONNECT]
        assert offers == []
        assert victim_key not in ini_sections(str(ini))
