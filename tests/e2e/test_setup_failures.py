"""Silent setups that must fail, in a Wine prefix of its own: each ends with its failure code
(never 0, 1 or 2) and says why in its log, and the prefix after them all is the prefix before
(files and registry, compared as the removal's acceptance test compares them): what a failed
install did, drivers and their use counts included, it took back.
"""

import os
import re
import shutil

from test_setup_silent import PRODUCT_KEY, SERVICE, Setup, fresh_box, screen  # noqa: F401
from test_setup_walk import edited_copy
from test_uninstall_acceptance import (Snapshot, Uninstaller, assert_only_known_left, not_scheduled,
                                       scheduled_deletions, start_session)
import simctl
import utility_rig as rig

import pytest

# Exit codes (setup/exit_codes.h).
NO_SCRIPT, CHECK_FAILED, STEP_FAILED = 10, 13, 14
UNDONE = "*** Undo Install ***"
# The install folder is the Program Files folder joined with [FOLDER] INSTALL: 240 characters.
LONG_FOLDER = "Orvik\\" + "q" * (240 - len("C:\\Program Files\\Orvik\\"))


def last_step_fails(text):
    """A script whose list cannot be put in its place (a folder of the list's name is installed
    there) after the registry step wrote a control-panel item, a RunOnce value, the shared-use
    key and the script's values."""
    return (text.replace("PUBLISHER=Orvik", "PUBLISHER=Orvik\r\n\r\n[QuelboPlus_SHARED_COMMON]\r\n"
                         "FILE_000=Pnxmsg.ini;Files;\\Shared\r\n\r\n[QuelboPlus_CPL]\r\n"
                         "GUID_00=COMMON;QZP;{E2E00044-0000-0000-0000-000000000044}\r\n"
                         "QZP_CPLNAME=COMMON; ;SZ;Quelbo Plus E2E\r\nQZP_DISP_00=COMMON;InfoTip;SZ;Devices")
            .replace("CHECK_00=1", "CHECK_00=1\r\nSHARED_00=QzShareE2E;Quelbo Plus")
            .replace("CLASSNAME_00=", "RUNONCE_00=MACHINE;HLM;QzRunOnceE2E;QuelboZovu.exe;-m\r\nCLASSNAME_00=")
            .replace("FILE_013=", "FILE_014=Pnxmsg.ini;Files;\\Uninstall\\unflist.ini\r\nFILE_013="))


DRIVERS_AGAIN = re.compile(r'\\windows\\inf\\zk\w+\.pnf$|\\control\\class\\.* "driverdatedata"$')


def COPY_FAILS(text):
    """A last file whose folder cannot be made (a file of the theme has its name): the copy fails
    after every other file of the suite was written."""
    return text.replace("FILE_013=", "FILE_014=Pnxmsg.ini;Files;\\Themes\\Quelbotheme.dll\r\nFILE_013=")


def remove(*names):
    def edit(folder):
        for name in names:
            os.remove(os.path.join(folder, *name.split("\\")))
    return edit


# name, setup switches, {script file: edit(text)}, edit(folder) of the copy, exit code, log lines.
CASES = [
    ("no_arp_entry_without_its_key", ("-p",), {}, None, CHECK_FAILED,
     ["  [QuelboPlus] No UNINSTALLPATH for the entry without Add/Remove Programs: Quelbo Plus"]),
    ("arp_entry_in_a_key_of_another", ("-p",), {"CopyFile.ini": lambda t: t.replace(
        "[QuelboPlus_UNINSTLOG]", "[QuelboPlus_UNINSTLOG]\r\nUNINSTALLPATH=Software\\Wine")}, None, CHECK_FAILED,
     ["  [QuelboPlus] The entry's key is another's: Software\\Wine"]),
    ("folder_too_long", (), {"CopyFile.ini": lambda t: t.replace("INSTALL=Orvik\\Quelbo Plus", "INSTALL=" + LONG_FOLDER)},
     None, CHECK_FAILED, ["  [QuelboPlus] The uninstall records do not fit a path: Remvane.exe"]),
    ("list_name_leaves_its_folder", (), {"CopyFile.ini": lambda t: t.replace("UNINSTLOG=unflist.ini", "UNINSTLOG=..\\..\\..\\qzlist.ini")},
     None, CHECK_FAILED, ["  [QuelboPlus] The uninstall records leave their folder: ..\\..\\..\\qzlist.ini"]),
    ("uninstaller_ini_leaves_its_folder", (), {"CopyFile.ini": lambda t: t.replace("UNINSTMES=Remvane.ini", "UNINSTMES=C:\\qz.ini")},
     None, CHECK_FAILED, ["  [QuelboPlus] The uninstall records leave their folder: C:\\qz.ini"]),
    ("component_ini_leaves_its_folder", (), {"CopyFile.ini": lambda t: t.replace("INIFILE=Component.ini", "INIFILE=..\\Component.ini")},
     None, CHECK_FAILED, ["  [QuelboPlus] The uninstall records leave their folder: ..\\Component.ini"]),
    ("folder_nearly_too_long", (), {"CopyFile.ini": lambda t: t.replace("INSTALL=Orvik\\Quelbo Plus", "INSTALL=" + LONG_FOLDER[:-5])},
     None, CHECK_FAILED, ["  Source Check Error."]),
    ("no_application_entry", (), {"CopyFile.ini": lambda t: t.replace("APP_00=", "APP_07=")}, None, NO_SCRIPT,
     ["  There is no application to be installed."]),
    ("component_ini_missing", (), {}, remove("Component.ini"), NO_SCRIPT, ["  The component INI is not found: Component.ini"]),
    ("medium \u65e5\u672c", (), {}, None, NO_SCRIPT, ["  The program's folder cannot be named in this system's code page."]),
    ("no_first_list_entry", (), {os.path.join("English", "Setup.ini"): lambda t: t.replace("LIST_00=", "LIST_07=")}, None, NO_SCRIPT,
     ["  There is no application to be installed."]),
    ("program_not_listed", (), {"Component.ini": lambda t: t.replace("EXECFILE=usbhelper.exe", "EXECFILE=unlisted.exe")},
     None, STEP_FAILED, ["[MessageBox] : MESSAGE_11(Helper)", "  Component Error.", UNDONE]),
    # A file missing from the setup folder is found before anything is taken down.
    ("program_file_missing", (), {}, remove("Files\\Pnxmsg.ini"), CHECK_FAILED, ["  Source Check Error."]),
    ("list_cannot_reach_its_place", (), {"CopyFile.ini": last_step_fails}, None, STEP_FAILED,
     ["  Log File Error.", UNDONE, "  HLM Software\\Orvik\\Quelbo Plus\\*.*",
      "  Delete: HKEY_LOCAL_MACHINE\\Software\\QzShareE2E",
      "  Delete: HKEY_CLASSES_ROOT\\CLSID\\{E2E00044-0000-0000-0000-000000000044}, Error(0x00000000)",
      "  Delete: HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce, QzRunOnceE2E = "
      "\"C:\\Program Files\\Orvik\\Quelbo Plus\\QuelboZovu.exe\" -m Result = 0"]),
    ("com_port_driver_missing", (), {}, remove("Drivers\\zkspe\\zkspe.inf"), STEP_FAILED,
     ["[MessageBox] : MESSAGE_11(Zkspe)", "  Component Error.", UNDONE, "  (UNINSTALL) dwLastCode:0"]),
    # Entries the setup refuses or cannot carry out fail their step after the files are copied.
    ("shortcut_leaves_its_folder", (), {os.path.join("English", "Setup.ini"): lambda t: t.replace(
        "SHORTCUT_001=", "SHORTCUT_002=QuelboZovu.exe;..\\..\\StartUp;Evil\r\nSHORTCUT_001=")}, None, STEP_FAILED,
     ["  --> Path Error(0x000000a1): the shortcut leaves its folder", "  Shortcut Error.", "  Copy File Error.", UNDONE]),
    ("registry_value_at_a_hive_root", (), {"CopyFile.ini": lambda t: t.replace(
        "REGEX_00=", "REGEX_01=COMMON;HCU;\\;QzRootValueE2E;SZ;x\r\nREGEX_00=")}, None, STEP_FAILED,
     ["  --> Refused: a value at the root of a hive", "  Registry Entry Error.", UNDONE]),
    ("versioned_file_missing", (), {"CopyFile.ini": lambda t: t.replace(
        "FILE_013=", "VERFILE_000=QzMissing.dll;Files;\\;FORCE\r\nFILE_013=")}, None, CHECK_FAILED,
     ["  Source Check Error."]),
    # A copy that fails after the files before it were copied: all is taken back.
    ("copy_fails_midway", (), {"CopyFile.ini": COPY_FAILS}, None, STEP_FAILED,
     ["    --> Copy Error(0x00000003)", "  Copy File Error.", UNDONE,
      "  Delete: C:\\Program Files\\Orvik\\Quelbo Plus\\QuelboZovu.exe (done)"]),
]

# Every folder a script or a switch names, set to a path that climbs, an absolute one and a
# device one: the setup stops with the check's code before anything changes and names it.
MESSAGE_INI = os.path.join("English", "Setup.ini")
PLACES = {"climbing": "..\\..\\windows\\qz_c", "absolute": "C:\\windows\\qz_a", "device": "\\\\?\\C:\\windows\\qz_d"}
FOLDER_FIELDS = [
    ("install", (), lambda bad: {"CopyFile.ini": lambda t: t.replace("INSTALL=Orvik\\Quelbo Plus", "INSTALL=" + bad)},
     "  [FOLDER] INSTALL leaves its folder: "),
    ("message_install", (), lambda bad: {MESSAGE_INI: lambda t: t.replace(
        "[QuelboPlus_UNINSTLOG]", "[FOLDER]\r\nINSTALL=" + bad + "\r\n\r\n[QuelboPlus_UNINSTLOG]")},
     "  [FOLDER] INSTALL leaves its folder: "),
    ("sub_folder", (), lambda bad: {"CopyFile.ini": lambda t: t.replace("FOLDER_00=\\", "FOLDER_00=" + bad)},
     "  [FOLDER] FOLDER_00 leaves its folder: "),
    ("language_switch", ("-L%s",), lambda bad: {}, "  The language folder leaves its folder: "),
    ("language_entry", (), lambda bad: {"Language.ini": lambda t: t.replace(
        "LANG_00=English;English;0901", "LANG_00=English;English;0901\r\nLANG_01=Other;" + bad + ";0c07")},
     "  [LANGUAGE] LANG_01 leaves its folder: "),
    ("menu_group", (), lambda bad: {MESSAGE_INI: lambda t: t.replace("MENU_03=Quelbo Plus", "MENU_03=" + bad)},
     "  The Start-menu folder leaves its folder: "),
]
CASES += [("%s_%s" % (field, kind), tuple(s % bad for s in switches), edits(bad), None, CHECK_FAILED,
           [line + bad, "  Check Before Starting Error." if field != "language_switch" else line + bad])
          for field, switches, edits, line in FOLDER_FIELDS for kind, bad in PLACES.items()]


@pytest.fixture(scope="module")
def box(paths, screen):  # noqa: F811
    fresh = fresh_box(paths, "setup_failures")
    start_session(fresh)
    yield fresh
    fresh.end()


@pytest.fixture(scope="module")
def before(box):
    # The key that holds the control panel's items, which Windows has and this prefix lacks.
    rig.reg(box, "add", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\ControlPanel\NameSpace", "/f")
    return Snapshot(box)


@pytest.mark.parametrize("name,switches,edits,change,code,lines", CASES, ids=[c[0] for c in CASES])
def test_failed_setup_ends_with_its_code_and_says_why(box, before, name, switches, edits, change, code, lines):
    folder = edited_copy(box, name, edits)
    if change:
        change(folder)
    run = Setup(box, folder, ("-k", "-Dlog") + switches)
    got = run.wait(180)
    log = run.log()
    assert got == code, (got, log)
    for line in lines:
        assert line in log, (line, log)
    assert "*** return [%d] ***" % code in log


def test_failed_setups_leave_the_prefix_as_it_was(box, before):
    after = Snapshot(box)
    differences = before.differences(after)
    assert_only_known_left(differences, not_scheduled(differences, box, scheduled_deletions(after)))


DRIVERS = ("Zkspe", "Zkhidflt", "Zkuptp")
# What was deleted by hand from the install folder.
HAND_DELETED = ("Drivers", "Component.ini")


@pytest.mark.parametrize("deleted", HAND_DELETED)
def test_removal_after_a_hand_deletion_removes_the_rest(box, before, deleted):
    """Part of the install deleted by hand: the helper service goes by the name the setup
    recorded, each driver through the installed copy of its package found by the id the setup
    recorded, and the prefix is left as it was before the install."""
    start = Snapshot(box)
    run = Setup(box, os.path.join(box.root, "setup"), ("-k", "-Dlog"))
    assert run.wait(180) == 0, run.log()
    path = box.installed(deleted)
    shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    removal = Uninstaller(box, ("-s", "-t", "-dlog"))
    code = removal.proc.wait(timeout=180)
    stage_two = removal.wait_for_stage_two()
    log = removal.log()
    assert code == 0, (code, log)
    for driver in DRIVERS:
        assert "  Name        : %s (recorded)" % driver in log, log
    assert not any(line.startswith("  Not removed: ") for line in log), log
    assert "  Finish !!" in stage_two, stage_two
    assert not os.path.exists(box.installed())
    assert rig.reg(box, "query", PRODUCT_KEY)[0] != 0
    assert "RUNNING" not in box.run("sc", "query", SERVICE).stdout.decode("latin-1")
    assert rig.reg(box, "query", r"HKLM\System\CurrentControlSet\Services" "\\" + SERVICE)[0] != 0
    after = Snapshot(box)
    differences = start.differences(after)
    assert_only_known_left(differences, not_scheduled(differences, box, scheduled_deletions(after)))


def test_a_connected_device_stops_setup_and_removal_before_anything_changes(box, before, paths):
    """A device connected to the bus driver of the installed suite: a silent setup over it and a
    silent removal both end with the check's code and leave the suite as it is; once the device
    is gone the removal goes through."""
    run = Setup(box, os.path.join(box.root, "setup"), ("-k", "-Dlog"))
    assert run.wait(180) == 0, run.log()
    bridge = simctl.BusBridge(box.wine_run, os.path.join(paths.bin, "zkuptp_bridge.exe"))
    try:
        assert bridge.ask("attach 10.77.0.5 1-2 USB\\VID_04B8&PID_0005\\5&1&0&1") == "OK"
        again = Setup(box, os.path.join(box.root, "setup"), ("-k", "-Dlog"))
        assert again.wait(180) == CHECK_FAILED, again.log()
        assert "  Connect. ([MessageBox] : MESSAGE_16)" in again.log(), again.log()
        assert "*** Copy Files ***" not in again.log()
        removal = Uninstaller(box, ("-s", "-t", "-dlog"))
        assert removal.proc.wait(timeout=180) == CHECK_FAILED, removal.log()
        assert "  Component Error(1)." in removal.log(), removal.log()
        assert os.path.isfile(box.installed("Uninstall", "Remvane.exe"))
        assert rig.reg(box, "query", PRODUCT_KEY)[0] == 0
        assert bridge.ask("detach 10.77.0.5 1-2") == "OK"
    finally:
        bridge.close()
    removal = Uninstaller(box, ("-s", "-t", "-dlog"))
    assert removal.proc.wait(timeout=180) == 0, removal.log()
    assert "  Finish !!" in removal.wait_for_stage_two()
    assert not os.path.exists(box.installed())


def test_install_without_arp_entry_is_removed_whole(box, before):
    """-p with the script's UNINSTALLPATH: the entry kept there goes with the removal."""
    entry = r"Software\QzEntryE2E\Quelbo Plus"
    folder = edited_copy(box, "no_arp_entry", {"CopyFile.ini": lambda t: t.replace(
        "[QuelboPlus_UNINSTLOG]", "[QuelboPlus_UNINSTLOG]\r\nUNINSTALLPATH=" + entry)})
    run = Setup(box, folder, ("-k", "-p", "-Dlog"))
    assert run.wait(180) == 0, run.log()
    assert rig.reg(box, "query", "HKLM\\" + entry, "/v", "UninstallString")[0] == 0
    assert rig.reg(box, "query", PRODUCT_KEY)[0] != 0
    removal = Uninstaller(box, ("-s", "-t", "-dlog"))
    assert removal.proc.wait(timeout=180) == 0, removal.log()
    assert "  Finish !!" in removal.wait_for_stage_two()
    assert "  HKEY_LOCAL_MACHINE, " + entry in removal.log()
    assert rig.reg(box, "query", "HKLM\\" + entry)[0] != 0
    assert not os.path.exists(box.installed())


# A reinstall that fails at each of its steps in turn: name, {script file: edit(text)},
# edit(folder) of the copy, the log line of the failed step.
REINSTALL_FAILURES = [
    ("drivers", {}, remove("Drivers\\zkspe\\zkspe.inf"), "  Component Error."),
    ("copy", {"CopyFile.ini": COPY_FAILS}, None, "  Copy File Error."),
    ("versioned_copy", {"CopyFile.ini": lambda t: t.replace(
        "FILE_013=", "VERFILE_000=Pnxmsg.ini;Files;\\Themes\\Quelbotheme.dll;FORCE\r\nFILE_013=")}, None,
     "  Check File Error."),
    ("registry_entries", {"CopyFile.ini": lambda t: t.replace(
        "REGEX_00=", "REGEX_01=COMMON;HCU;\\;QzRootValueE2E;SZ;x\r\nREGEX_00=")}, None, "  Registry Entry Error."),
]


def service_runs(box):
    return "RUNNING" in box.run("sc", "query", SERVICE).stdout.decode("latin-1")


def test_failed_reinstall_gives_back_the_suite(box, before):
    """A reinstall over the suite that fails at each of its steps in turn, after it took the
    helper service down and wrote over the files: each time the service runs again and every
    file, key and shortcut is as the first install left it."""
    run = Setup(box, os.path.join(box.root, "setup"), ("-k", "-Dlog"))
    assert run.wait(180) == 0, run.log()
    rig.wait_for(lambda: service_runs(box), timeout=60)
    installed = Snapshot(box)
    messages = open(box.installed("Pnxmsg.ini"), "rb").read()
    for name, edits, change, line in REINSTALL_FAILURES:
        folder = edited_copy(box, "reinstall_" + name, edits)
        if change:
            change(folder)
        with open(os.path.join(folder, "Files", "Pnxmsg.ini"), "ab") as f:
            f.write(b"\r\n; a newer copy\r\n")
        again = Setup(box, folder, ("-k", "-Dlog"))
        assert again.wait(180) == STEP_FAILED, (name, again.log())
        log = again.log()
        for expected in (line, UNDONE, "[QuelboPlus] Installed before: given back."):
            assert expected in log, (name, expected, log)
        assert open(box.installed("Pnxmsg.ini"), "rb").read() == messages, name
        rig.wait_for(lambda: service_runs(box), timeout=60)
        # The drivers were installed again from the same packages: their caches were written anew.
        differences = installed.differences(Snapshot(box))
        left = [d for d in not_scheduled(differences, box, scheduled_deletions(installed)) if not DRIVERS_AGAIN.search(d[1])]
        assert_only_known_left(differences, left)
    removal = Uninstaller(box, ("-s", "-t", "-dlog"))
    assert removal.proc.wait(timeout=180) == 0, removal.log()
    assert "  Finish !!" in removal.wait_for_stage_two()
