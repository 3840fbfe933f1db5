"""The 32-bit suite's whole life on a 32-bit Windows, in a fresh 32-bit prefix of its own: the
32-bit setup as shipped installs it silently (helper service running, bus driver loaded), the
installed 32-bit utility lists the simulator's servers and connects a device through the
installed bus driver, and the installed 32-bit uninstaller removes everything again. (The
32-bit helper service marking a printer runs in the x86 unit tests: HelperService.*)

Run by the x86 build's ctest, whose wrapper makes 32-bit prefixes. The tests run in file order
and share the prefix; the search holds the "lan_search" lock (file name).
"""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "guidriver"))

import demo_utility  # noqa: E402
import test_setup_silent as silent  # noqa: E402
import utility_rig as rig  # noqa: E402
from demo import DEVICES, SERVERS  # noqa: E402
from simctl import BusBridge, Simulator  # noqa: E402
from test_devices import THIS_PC  # noqa: E402

DRIVERS = ("ZKUPTP", "zkhidflt")


@pytest.fixture(scope="module")
def box(paths, screen):
    silent.SETUP = "QuelboPlusSetup32.exe"
    fresh = silent.fresh_box(paths, "x86_life")
    assert not os.path.isdir(fresh.drive_c("windows", "syswow64")), "not a 32-bit Windows"
    yield fresh
    fresh.end()


screen = silent.screen


def service_state(box, name):
    out = box.run("sc", "query", name).stdout.decode("latin-1")
    return next((line.split()[-1] for line in out.splitlines() if "STATE" in line), None)


def test_the_32bit_setup_installs_the_suite_silently(box):
    run = silent.Setup(box, os.path.join(box.root, "setup"), ("-k", "-Dlog"))
    assert run.wait(120) == 0, run.log()
    silent.check_installed_suite(box, run)
    assert service_state(box, "ZKUPTP") == "RUNNING"


def test_the_installed_32bit_utility_lists_the_servers_and_connects_a_device(box, lan_ns):
    gui = rig.Gui(box)
    found = [a for a in SERVERS if SERVERS[a]["version"] >= "Ver 2.2"]
    listed = [d["name"] for a in found for d in DEVICES.get(a, [])]
    # The bridge steers the installed driver's own bus, as a server reaches the PC's driver.
    bridge = BusBridge(box.wine_run, os.path.join(box.bin, "zkuptp_bridge.exe"), THIS_PC)
    try:
        with Simulator(list(SERVERS), netns=lan_ns, discovery=True, max_seconds=240) as sim:
            sim.set_bridge(*bridge.address)
            for address, fields in SERVERS.items():
                sim.identity(address, **fields)
                for device in DEVICES.get(address, []):
                    sim.plug(address, **device)
            utility = rig.Utility(box, ("-dlog", "-m"), exe=box.installed("QuelboZovu.exe"))
            try:
                demo_utility.run(gui, sim, bridge, found, listed, os.path.join(box.root, "utility.png"))
                attached = [loc for (ip, loc) in bridge.ports() if ip == demo_utility.CONNECT_SERVER]
                assert attached, "nothing attached on the installed bus driver"
                main_window = gui.must("find", rig.CLASS, rig.TITLE, 10000)
                gui.must("post", main_window["hwnd"], rig.UM_EXIT, 0, 1)
                assert utility.wait(120) == 0
            finally:
                utility.close(gui)
    finally:
        bridge.close()


def test_the_installed_32bit_uninstaller_removes_everything(box):
    log = box.drive_c("Setup.txt")
    if os.path.exists(log):
        os.remove(log)
    removal = box.run("C:\\Program Files\\Orvik\\Quelbo Plus\\Uninstall\\Remvane.exe", "-s", "-t", "-dlog")
    assert removal.returncode in (0, 2), removal.stderr
    rig.wait_for(lambda: os.path.exists(log) and b"Finish !!" in open(log, "rb").read(), timeout=120)
    assert not os.path.exists(box.installed())
    assert rig.reg(box, "query", silent.PRODUCT_KEY)[0] != 0
    assert service_state(box, silent.SERVICE) is None
    for name in DRIVERS:
        assert rig.reg(box, "query", r"HKLM\System\CurrentControlSet\Services" "\\" + name)[0] != 0, name
    assert not os.path.exists(os.path.join(box.system_drivers, "zkuptp.sys"))
