"""The setup's closing roads end to end, with the script of setup_script_monitor/ that reaches
them: the Connect and Printer list pages, the stand-in port monitor of sim/port_monitor with a
status monitor, and a program started afterwards or left to RunOnce. By wizard (left to right
and right to left), silently, and removed again, in a Wine prefix of its own on an X server of
its own. The pages are photographed into build/x64/setup_closing/*.png.
"""

import os
import shutil

import pytest

from test_setup_silent import SETUP, Setup, fresh_box, reg_value, screen  # noqa: F401
from test_setup_walk import BACK, CANCEL, NEXT, Wizard
from test_uninstall_acceptance import Uninstaller
import utility_rig as rig

HERE = os.path.dirname(os.path.abspath(__file__))
PRINTER = "QZ Setup Printer"
PORT = "10.77.0.50:lp"
SERVER = ("-I10.77.0.50", "-E0080926A1B2C")
MONITOR_KEY = r"HKLM\System\CurrentControlSet\Control\Print\Monitors\QZ Stand-in Port"
CONNECT_KEY = r"HKCU\Software\Orvik\Quelbo Plus\Option"
RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
RUNONCE_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce"
WINDOWS_KEY = r"HKCU\Software\Microsoft\Windows NT\CurrentVersion\Windows"
TOOLS = "C:\\Program Files\\Orvik\\Quelbo Plus\\Tools\\"


@pytest.fixture(scope="module")
def box(paths, screen):
    fresh = fresh_box(paths, "setup_closing")
    # The monitor DLL lies in the system folder, where the spooler loads monitors from.
    shutil.copy(os.path.join(paths.bin, "qz_portmon.dll"), fresh.drive_c("windows", "system32"))
    added = fresh.run(os.path.join(paths.bin, "qz_setup_printer.exe"), "add", PRINTER, "LPT1:")
    assert added.returncode == 0, added.stdout
    fresh.bin_folder = paths.bin
    yield fresh
    fresh.end()


@pytest.fixture(autouse=True)
def ended(box):
    """A setup that a failed test left running ends with it, or the next is a second instance."""
    yield
    box.run("taskkill", "/f", "/im", SETUP)


def script_copy(box, name, rtl=False):
    """The staged setup folder with the script of setup_script_monitor/ and the programs it names."""
    folder = os.path.join(box.root, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.join(box.root, "setup"), folder)
    for file in ("CopyFile.ini", "Language.ini"):
        shutil.copy(os.path.join(HERE, "setup_script_monitor", file), folder)
    os.makedirs(os.path.join(folder, "Tools"))
    for program in ("open_recorder.exe", "qz_sleep.exe"):
        shutil.copy(os.path.join(box.bin_folder, program), os.path.join(folder, "Tools"))
    if rtl:
        # The same texts in a right-to-left language.
        shutil.copytree(os.path.join(folder, "English"), os.path.join(folder, "Arabic"))
        # And in a large font, which the owner-drawn rows must follow.
        texts = os.path.join(folder, "Arabic", "Setup.ini")
        text = open(texts, newline="").read()
        open(texts, "w", newline="").write(text.replace("Tahoma,8,", "Tahoma,16,").replace("Segoe UI,9,", "Segoe UI,16,"))
        path = os.path.join(folder, "Language.ini")
        text = open(path, newline="").read()
        text = text.replace("RTL=OFF", "RTL=ON").replace("DEFAULT=English", "DEFAULT=Arabic")
        open(path, "w", newline="").write(text.replace("LANG_00=English;English;0901", "LANG_00=Arabic;Arabic;01"))
    return folder


def printer_port(box):
    done = box.run(os.path.join(box.bin_folder, "qz_setup_printer.exe"), "port", PRINTER)
    return done.stdout.decode("latin-1").strip()


def programs_started(box):
    path = box.drive_c("qz_programs.txt")
    return open(path, encoding="utf-8", errors="replace").read().split() if os.path.exists(path) else []


EM_POSFROMCHAR, MENU_NAME, LICENSE_TEXT = 0xD6, 1014, 1008
_license_box = {}


def license_box_corners(wizard, controls, mirror):
    """The squares at the top and bottom of the license box's scroll bar side (its right side
    left to right, its left side right to left, then mirrored), as rows of RGB pixels."""
    rect = controls[LICENSE_TEXT]["rect"]
    left, right = sorted((rect[0], rect[2]))
    rows = wizard.gui.screenshot_rows([left, rect[1], right, rect[3]])
    if mirror:
        rows = [b"".join(row[i:i + 3] for i in range(len(row) - 3, -1, -3)) for row in rows]
    side = 18
    return [row[:side * 3] for row in rows[:side] + rows[-side:]]


def keep_the_left_to_right_license_box(wizard, name, page, controls):
    if name == "license":
        wizard.photograph("license")
        _license_box["ltr"] = license_box_corners(wizard, controls, mirror=True)


def check_right_to_left_edits(wizard, name, page, controls):
    """Right to left, the Start-menu name starts at the right of its field (asked of the field
    itself); the license box's scroll bar is drawn on its left as the left-to-right one is on
    its right, arrows and all; the pages with text boxes are photographed."""
    if name in ("license", "startmenu"):
        wizard.photograph(name + "_rtl")
    if name == "license":
        assert "ltr" in _license_box, "the left-to-right walk comes first"
        twin, shown = _license_box["ltr"], license_box_corners(wizard, controls, mirror=False)
        assert len(twin) == len(shown)
        differing = sum(1 for a, b in zip(b"".join(twin), b"".join(shown)) if abs(a - b) > 48)
        assert differing * 10 < len(b"".join(shown)), "the scroll bar is not drawn on the left (%d)" % differing
    if name == "startmenu":
        field = controls[MENU_NAME]
        at = wizard.gui.must("send", field["hwnd"], EM_POSFROMCHAR, 0, 0)["result"] & 0xFFFF
        assert at > (field["rect"][2] - field["rect"][0]) // 2, (at, field)


def walk_to_the_install_end(wizard, first, each=None):
    """Through the pages before the install and the install itself, to the first closing page;
    each(wizard, name, page, controls) looks at each page on the way."""
    wizard.wait_page("welcome")
    for name in ("license", "folder", "startmenu", "check"):
        _, page, controls = wizard.next(name)
        if each:
            each(wizard, name, page, controls)
    wizard.gui.must("press", wizard.frame["hwnd"], NEXT)
    return wizard.wait_page(first, timeout=300)


def test_wizard_moves_a_printer_to_the_new_port_and_runs_the_programs(box):
    gui = rig.Gui(box, SETUP)
    run = Setup(box, script_copy(box, "by_wizard"), ("-Dlog",) + SERVER)
    wizard = Wizard(box, gui)
    _, page, controls = walk_to_the_install_end(wizard, "connect", keep_the_left_to_right_license_box)
    assert controls[1105]["checked"] and not controls[1106]["checked"], "the script's preset is the first choice"
    assert controls[1105]["text"].startswith("&Yes") and wizard.button(CANCEL)["enabled"] and not wizard.button(BACK)["enabled"]
    wizard.photograph("connect")
    gui.must("check", page, 1105, 0)
    gui.must("check", page, 1106, 1)
    _, page, controls = wizard.next("printers")
    rows = gui.must("listview", page, 1102)["items"]
    assert rows[0]["text"] == "Leave the printers as they are" and rows[0]["selected"], rows
    assert gui.must("rowheight", page, 1102)["height"] >= 18
    gui.must("select", page, 1102, [r["text"] for r in rows].index(PRINTER))
    wizard.photograph("printers")
    wizard.next("finish")
    wizard.photograph("finish")
    wizard.next("restart")
    wizard.photograph("restart")
    gui.must("press", wizard.frame["hwnd"], NEXT)
    assert run.wait(120) == 0

    log = run.log()
    assert "  SetPrinter : %s(%s)" % (PRINTER, PORT) in log, log
    assert printer_port(box) == PORT
    assert reg_value(box, WINDOWS_KEY, "Device")[1].startswith(PRINTER + ","), "made the default printer"
    assert reg_value(box, CONNECT_KEY, "AutoConnect")[1] in ("00", "0x0", "0"), "the second choice"
    assert reg_value(box, MONITOR_KEY, "Driver")[1] == "qz_portmon.dll"
    assert reg_value(box, MONITOR_KEY + "\\Ports\\" + PORT, "Ethernet")[0] == "REG_BINARY"
    assert reg_value(box, RUN_KEY, "QzStatusMonitor")[1] == '"%sqz_sleep.exe" -watch' % TOOLS
    # Finish leaves the programs to RunOnce (the Restart page follows it), the Restart page starts
    # them now (no restart is due).
    later = reg_value(box, RUNONCE_KEY, "QzProgramLater")[1]
    assert later == '"%sopen_recorder.exe" C:\\qz_programs.txt open later' % TOOLS, later
    rig.wait_for(lambda: "open|now" in programs_started(box), timeout=30)


def test_reinstall_for_the_same_device_offers_its_port_right_to_left(box):
    """An installed application with components takes the Connect page away; the Printer list
    stays for the device whose port is kept, and the first row changes no printer."""
    gui = rig.Gui(box, SETUP)
    run = Setup(box, script_copy(box, "by_wizard_rtl", rtl=True), ("-Dlog",) + SERVER)
    wizard = Wizard(box, gui)
    _, page, _ = walk_to_the_install_end(wizard, "printers", check_right_to_left_edits)
    wizard.photograph("printers_rtl")
    assert gui.must("rowheight", page, 1102)["height"] > 18, "rows taller than the icon for the 16-point font"
    wizard.next("finish")
    wizard.photograph("finish_rtl")
    wizard.next("restart")
    wizard.photograph("restart_rtl")
    gui.must("press", wizard.frame["hwnd"], NEXT)
    assert run.wait(120) == 0
    log = run.log()
    assert "  New PortName(%s), Create 0" % PORT in log and "*** PrnList ***" not in log, log
    assert printer_port(box) == PORT, "put back on the port it had before the reinstall"


def test_silent_reinstall_keeps_the_printer_on_its_port(box):
    rig.reg(box, "delete", CONNECT_KEY, "/v", "AutoConnect", "/f")
    run = Setup(box, script_copy(box, "silent"), ("-k", "-Dlog") + SERVER)
    assert run.wait(180) == 0
    log = run.log()
    assert "  SetPrinter(%s, %s)" % (PRINTER, PORT) in log, log
    assert printer_port(box) == PORT
    assert reg_value(box, CONNECT_KEY, "AutoConnect")[1] in ("01", "0x1", "1")


def test_removal_takes_the_monitor_its_ports_and_status_monitor_away(box):
    removal = Uninstaller(box, ("-s", "-t", "-dlog"))
    stage_two = removal.wait_for_stage_two()
    assert "*** return [1] ***" in stage_two, stage_two
    assert rig.reg(box, "query", MONITOR_KEY)[0] != 0, "the monitor is gone with its ports"
    assert reg_value(box, RUN_KEY, "QzStatusMonitor") == (None, None)
    assert printer_port(box) == "LPT1:", "the printer is back on its old port"


def test_cancel_after_the_install_ends_as_the_install_did(box):
    """A fresh install left on the Connect page (right to left): exit 0, the Connect value
    written with its preset, and the programs still started."""
    rig.reg(box, "delete", CONNECT_KEY, "/v", "AutoConnect", "/f")
    started = len(programs_started(box))
    gui = rig.Gui(box, SETUP)
    run = Setup(box, script_copy(box, "cancelled_rtl", rtl=True), ("-Dlog",) + SERVER)
    wizard = Wizard(box, gui)
    walk_to_the_install_end(wizard, "connect")
    wizard.photograph("connect_rtl")
    gui.must("press", wizard.frame["hwnd"], CANCEL)
    gui.answer(gui.message_box(), 6)
    assert run.wait(120) == 0
    log = run.log()
    assert "*** Cancel after Install ***" in log and "*** return [0] ***" in log, log
    assert reg_value(box, CONNECT_KEY, "AutoConnect")[1] in ("01", "0x1", "1"), "written with its preset"
    rig.wait_for(lambda: len(programs_started(box)) > started, timeout=30)
