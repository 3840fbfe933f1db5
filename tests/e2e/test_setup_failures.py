"""Silent setups that must fail, in a Wine prefix of its own: each ends with its failure code
(never 0, 1 or 2) and says why in its log, and the prefix after them all is the prefix before
(files and registry, compared as the removal's acceptance test compares them): what a failed
install did, drivers and their use counts included, it took back.
"""

import os

from test_setup_silent import Setup, fresh_box, screen  # noqa: F401
from test_setup_walk import edited_copy
from test_uninstall_acceptance import Snapshot, assert_only_known_left, not_scheduled, scheduled_deletions, start_session

import pytest

# Exit codes (setup/exit_codes.h).
NO_SCRIPT, CHECK_FAILED, STEP_FAILED = 10, 13, 14
UNDONE = "*** Undo Install ***"
# The install folder is the Program Files folder joined with [FOLDER] INSTALL: 240 characters.
LONG_FOLDER = "Orvik\\" + "q" * (240 - len("C:\\Program Files\\Orvik\\"))


def remove(*names):
    def edit(folder):
        for name in names:
            os.remove(os.path.join(folder, *name.split("\\")))
    return edit


# name, setup switches, {script file: edit(text)}, edit(folder) of the copy, exit code, log lines.
CASES = [
    ("no_arp_entry_without_its_key", ("-p",), {}, None, CHECK_FAILED,
     ["  [QuelboPlus] No UNINSTALLPATH for the entry without Add/Remove Programs: Quelbo Plus"]),
    ("folder_too_long", (), {"CopyFile.ini": lambda t: t.replace("INSTALL=Orvik\\Quelbo Plus", "INSTALL=" + LONG_FOLDER)},
     None, CHECK_FAILED, ["  [QuelboPlus] The uninstall records do not fit a path: Remvane.exe"]),
    ("no_first_list_entry", (), {os.path.join("English", "Setup.ini"): lambda t: t.replace("LIST_00=", "LIST_07=")}, None, NO_SCRIPT,
     ["  There is no application to be installed."]),
    ("program_not_listed", (), {"Component.ini": lambda t: t.replace("EXECFILE=usbhelper.exe", "EXECFILE=unlisted.exe")},
     None, STEP_FAILED, ["[MessageBox] : MESSAGE_11(Helper)", "  Component Error.", UNDONE]),
    ("program_file_missing", (), {}, remove("Files\\Pnxmsg.ini"), STEP_FAILED,
     ["  Copy File Error.", UNDONE, "  Delete: C:\\Program Files\\Orvik\\Quelbo Plus\\QuelboZovu.exe (done)"]),
    ("com_port_driver_missing", (), {}, remove("Drivers\\zkspe\\zkspe.inf"), STEP_FAILED,
     ["[MessageBox] : MESSAGE_11(Zkspe)", "  Component Error.", UNDONE, "  (UNINSTALL) dwLastCode:0"]),
]


@pytest.fixture(scope="module")
def box(paths, screen):  # noqa: F811
    fresh = fresh_box(paths, "setup_failures")
    start_session(fresh)
    yield fresh
    fresh.end()


@pytest.fixture(scope="module")
def before(box):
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
