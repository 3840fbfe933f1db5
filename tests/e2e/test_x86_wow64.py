"""The 32-bit suite on 64-bit Windows (WoW64), in a 64-bit prefix of its own: the 32-bit
library against the 64-bit simulated bus driver of the x64 build (its version read from the
native drivers folder, servers found, a device connected and disconnected, its machine-wide
settings kept in the registry view the 64-bit programs use), and the 32-bit
setup and uninstaller, which stop before anything changes and name the 64-bit setup.

Run by the x86 build's ctest; QZ_X64_BUILD_DIR names the x64 build, which tools/test.sh builds
beside it. Its search holds the "lan_search" lock (file name).
"""

import os
import shutil
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))

from conftest import Harness, STAND_IN_DRIVER_VERSION, REPO_DIR  # noqa: E402
from simctl import BusBridge, Simulator  # noqa: E402
from test_devices import FREE, THIS_PC, ok, wait_servers, devices_of, wait_until  # noqa: E402

SERVER = "10.77.0.57"
SETTINGS = r"Software\QzWow64Settings"
EXIT_CHECK_FAILED = 13
REFUSAL = "This 32-bit program cannot install drivers on 64-bit Windows: run QuelboPlusSetup64.exe."


class Wow64Box:
    """A 64-bit prefix run by the x86 build's wrapper, aimed at the 64-bit loader (which starts
    32-bit programs under WoW64, as 64-bit Windows does)."""

    def __init__(self, paths, root):
        self.root, self.build, self.bin = root, paths.build, paths.bin
        self.prefix = os.path.join(root, "prefix")
        self.wine_run = os.path.join(root, "wine-run")
        self.harness = os.path.join(paths.bin, "harness.exe")
        with open(paths.wine_run) as f:
            script = f.read()
        script = script.replace(paths.prefix, self.prefix).replace("WINEARCH=win32", "WINEARCH=win64")
        script = script.replace("WINE=/usr/lib/wine/wine\n", "WINE=/usr/lib/wine/wine64\n")
        with open(self.wine_run, "w") as f:
            f.write(script)
        os.chmod(self.wine_run, 0o755)

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    def run(self, *args, timeout=120, cwd=None):
        return subprocess.run([self.wine_run, *args], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout, cwd=cwd)

    def end(self):
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.prefix),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


@pytest.fixture(scope="module")
def x64():
    build = os.environ.get("QZ_X64_BUILD_DIR", os.path.join(REPO_DIR, "build", "x64"))
    for name in ("zkuptp_install.exe", "zkuptp.sys", "zkuptp_bridge.exe"):
        if not os.path.isfile(os.path.join(build, "bin", name)):
            pytest.fail("the x64 build's %s is missing: build both (tools/test.sh)" % name, pytrace=False)
    return os.path.join(build, "bin")


@pytest.fixture(scope="module")
def box(paths, x64):
    root = os.path.join(paths.build, "wow64_e2e")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    fresh = Wow64Box(paths, root)
    assert fresh.run("cmd", "/c", "exit", timeout=300).returncode == 0
    # The 64-bit bus driver in the native System32\drivers, as the 64-bit setup installs it.
    installed = fresh.run(os.path.join(x64, "zkuptp_install.exe"), "install")
    assert installed.returncode == 0, installed.stderr
    assert os.path.isfile(fresh.drive_c("windows", "system32", "drivers", "zkuptp.sys"))
    assert not os.path.exists(fresh.drive_c("windows", "syswow64", "drivers", "zkuptp.sys"))
    yield fresh
    fresh.run(os.path.join(x64, "zkuptp_install.exe"), "remove")
    fresh.end()


def test_the_32bit_library_finds_the_64bit_driver_and_connects_through_it(box, x64, lan_ns):
    harness = Harness(box)
    bridge = BusBridge(box.wine_run, os.path.join(x64, "zkuptp_bridge.exe"), THIS_PC,
                       bus_tag=800000 + os.getpid() % 100000)
    try:
        version = ok(harness.command("driverversion"))
        assert (version["name"], version["version"]) == ("Zkuptp", STAND_IN_DRIVER_VERSION)
        ok(harness.command(r"register driver=%s location=HLM\%s" % (bridge.bus, SETTINGS)))
        with Simulator([SERVER], netns=lan_ns, discovery=True, max_seconds=200) as sim:
            sim.set_bridge(*bridge.address)
            sim.plug(SERVER, name="QZ Laser", port="1", location="1-1", interfaces=[[7, 1]])
            ok(harness.command("start mode=1 timer=60000 broad=0"))
            server = wait_servers(harness, [SERVER], timeout=30)[SERVER]
            printer = wait_until(harness, lambda: devices_of(harness, server).get("QZ Laser"), 20)
            assert printer["status"] == FREE

            def request(text):
                mark = len(harness.notifications())
                ok(harness.command(text))
                wait_until(harness, lambda: any(n["msg"] == "PNXN_COMPLETE"
                                                for n in harness.notifications()[mark:]), 90)
                return [(n["msg"], n["phase"], n["result"]) for n in harness.notifications()[mark:]
                        if n["msg"] in ("PNXN_CONNECT", "PNXN_DISCONNECT")]
            assert ("PNXN_CONNECT", 3, 0) in request("connect %s wait=0" % printer["device"])
            assert [loc for (ip, loc) in bridge.ports() if ip == SERVER] == ["1-1"]
            assert ("PNXN_DISCONNECT", 3, 0) in request("disconnect %s" % printer["device"])
            assert [loc for (ip, loc) in bridge.ports() if ip == SERVER] == []
            harness.command("end")
    finally:
        harness.quit()
        bridge.close()
    # The settings went where the 64-bit library and utility keep them, not to Wow6432Node.
    shared = box.run("reg", "query", "HKLM\\" + SETTINGS, "/s").stdout.decode("latin-1")
    assert "CommunicateMode" in shared, shared
    assert box.run("reg", "query", r"HKLM\Software\Wow6432Node" "\\" + SETTINGS.split("\\", 1)[1]).returncode != 0


def services(box):
    out = box.run("reg", "query", r"HKLM\System\CurrentControlSet\Services").stdout.decode("latin-1")
    return sorted(line.strip().rsplit("\\", 1)[-1] for line in out.splitlines() if "\\Services\\" in line)


def test_the_32bit_setup_and_uninstaller_stop_before_anything_changes(box, paths):
    setup = os.path.join(box.root, "setup")
    subprocess.run(["bash", os.path.join(REPO_DIR, "tools", "make_setup_folder.sh"), paths.build, box.root],
                   check=True, capture_output=True, timeout=60)
    before = services(box)
    log = box.drive_c("Setup.txt")
    for program, folder in (("QuelboPlusSetup32.exe", setup), ("Remvane.exe", os.path.join(setup, "Files"))):
        if os.path.exists(log):
            os.remove(log)
        args = ("-k", "-Dlog") if program.startswith("Quelbo") else ("-s", "-t", "-dlog")
        run = box.run(os.path.join(folder, program), *args, cwd=folder)
        text = open(log, "rb").read().decode("latin-1") if os.path.exists(log) else ""
        assert run.returncode == EXIT_CHECK_FAILED, (program, run.returncode, text)
        assert REFUSAL in text, text
        assert "*** Copy Files ***" not in text and "Uninstall Start" not in text
    assert services(box) == before
    for folder in (("Program Files", "Orvik"), ("Program Files (x86)", "Orvik")):
        assert not os.path.exists(box.drive_c(*folder))
    assert not os.path.exists(box.drive_c("windows", "syswow64", "drivers", "zkuptp.sys"))
