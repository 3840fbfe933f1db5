"""What the utility shows is whole, left to right and right to left: every visible control of
the main dialog, the about box, the property dialog (both pages) and the options dialog (every
page) lies inside its dialog's client area, and a device name with ampersands shows them as
themselves. The utility runs from an install copy of its own, whose message file names the
Arabic character set for the right-to-left run. Screenshots of each dialog are kept in the
build folder."""

import os
import shutil
import struct
import sys
import time

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "guidriver"))

import utility_rig as rig  # noqa: E402

SERVER, THIS_PC = "10.77.0.47", "10.77.0.1"
NAME = "R&D Label & Co"
LIST, CONNECT, DISCONNECT, PROPERTY, OPTION, APPLY = 1082, 1019, 1020, 1018, 1021, 1025
ABOUT_COMMAND, ABOUT_TEXT, TAB = 0x825B, 1054, 1095
CONFIRM_TEXT, PROGRESS_CLOSE = 1053, 1104
WS_VISIBLE, SS_NOPREFIX = 0x10000000, 0x80
CONNECTED = 2


def install_copy(paths, folder, rtl):
    """The program, the library with its stand-ins, the theme and the message file."""
    os.makedirs(folder)
    for name in os.listdir(paths.bin):
        if name == "QuelboZovu.exe" or name.lower().endswith((".dll", ".drv")):
            shutil.copyfile(os.path.join(paths.bin, name), os.path.join(folder, name))
    shutil.copytree(os.path.join(paths.bin, "Themes"), os.path.join(folder, "Themes"))
    text = open(os.path.join(paths.bin, "Pnxmsg.ini"), "rb").read().decode("utf-16")
    if rtl:
        text = text.replace(",DEFAULT,", ",ARABIC,")
    with open(os.path.join(folder, "Pnxmsg.ini"), "wb") as f:
        f.write(text.encode("utf-16"))
    return os.path.join(folder, "QuelboZovu.exe")


@pytest.fixture(params=["ltr", "rtl"])
def shown(request, paths, lan_ns):
    folder = os.path.join(paths.build, "zovu_layout_%s_%d" % (request.param, os.getpid()))
    shutil.rmtree(folder, ignore_errors=True)
    with rig.bridged_simulator(paths, lan_ns, [SERVER], THIS_PC) as (sim, bridge, start):
        sim.identity(SERVER, host="LAB-LAYOUT", model="QZ-7000")
        sim.plug(SERVER, name=NAME, port="1", location="1-1", interfaces=[[8, 6]])
        utility = rig.Utility(paths, ["-dlog", "-m"], exe=install_copy(paths, folder, request.param == "rtl"))
        try:
            yield request.param, rig.Gui(paths), sim
        finally:
            utility.close()
            shutil.rmtree(folder, ignore_errors=True)


def outside(gui, dialog):
    """The visible controls of `dialog` and of its page dialogs that reach out of its client
    area (screen coordinates)."""
    client = dialog["client"]
    found = []

    def walk(hwnd, depth):
        for child in gui.must("children", hwnd)["children"]:
            if not child["style"] & WS_VISIBLE:
                continue
            left, top, right, bottom = child["rect"]
            if left < client[0] or top < client[1] or right > client[2] or bottom > client[3]:
                found.append((child["id"], child["class"], child["text"], child["rect"], client))
            if child["class"] == "#32770" and depth < 2:
                walk(child["hwnd"], depth + 1)
    walk(dialog["hwnd"], 0)
    return found


def test_every_dialog_is_whole_and_names_keep_their_ampersands(paths, shown):
    mode, gui, sim = shown
    shots = os.path.join(paths.build, "layout_shots")
    os.makedirs(shots, exist_ok=True)
    dialog = gui.must("dialog", LIST, 60000)
    rows = lambda: [r for r in gui.must("rows", dialog["hwnd"], LIST)["list"]["rows"] if "name" in r]
    rig.wait_for(lambda: [r for r in rows() if r["name"] == NAME], timeout=60, seen=rows)
    problems = {"main": outside(gui, dialog)}
    gui.screenshot_png(os.path.join(shots, "main_%s.png" % mode), dialog["rect"])

    # Each dialog: opened by its command, looked at, photographed (a second page too), closed.
    for name, command, child, button, second in (("about", ABOUT_COMMAND, ABOUT_TEXT, 1, None),
                                                 ("property", PROPERTY, APPLY, 2, "options"),
                                                 ("options", OPTION, APPLY, 2, None)):
        gui.must("selectonly", dialog["hwnd"], LIST, 0)
        gui.must("post", dialog["hwnd"], rig.WM_COMMAND, command, 0)
        box = gui.must("dialog", child, 20000)
        problems[name] = outside(gui, box)
        gui.screenshot_png(os.path.join(shots, "%s_%s.png" % (name, mode)), box["rect"])
        if second:
            tab = gui.children(box["hwnd"])[TAB]["hwnd"]
            gui.must("keys", tab, "right" if mode == "ltr" else "left")
            time.sleep(1.0)
            gui.screenshot_png(os.path.join(shots, "%s_%s_%s.png" % (name, second, mode)), box["rect"])
        gui.must("press", box["hwnd"], button)
        gui.must("gone", box["hwnd"], 10000)
    assert problems == {"main": [], "about": [], "property": [], "options": []}, problems

    # The permit question shows the name as it is: connect, then disconnect it in use.
    gui.must("selectonly", dialog["hwnd"], LIST, 0)
    gui.must("press", dialog["hwnd"], CONNECT)
    rig.wait_for(lambda: rows()[0]["state"] == CONNECTED, timeout=60, seen=rows)
    gui.must("press", dialog["hwnd"], DISCONNECT)
    confirm = gui.must("dialog", CONFIRM_TEXT, 30000)
    text = gui.children(confirm["hwnd"])[CONFIRM_TEXT]
    gui.screenshot_png(os.path.join(shots, "permit_%s.png" % mode), confirm["rect"])
    assert NAME in text["text"] and text["style"] & SS_NOPREFIX, text
    gui.must("press", confirm["hwnd"], 2)
    gui.must("gone", confirm["hwnd"], 10000)


def without_bitmaps(path):
    """Empties the bitmap branch of a PE file's resource tree: the DLL loads, its bitmaps are gone."""
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
    rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    sections = optional + struct.unpack_from("<H", data, pe + 20)[0]
    for i in range(struct.unpack_from("<H", data, pe + 6)[0]):
        _, virtual, _, raw = struct.unpack_from("<IIII", data, sections + i * 40 + 8)
        size = struct.unpack_from("<I", data, sections + i * 40 + 16)[0]
        if virtual <= rva < virtual + size:
            root = raw + rva - virtual
    named, ids = struct.unpack_from("<HH", data, root + 12)
    for n in range(named + ids):
        ident, offset = struct.unpack_from("<II", data, root + 16 + n * 8)
        if ident == 2:  # bitmaps
            struct.pack_into("<HH", data, root + (offset & 0x7FFFFFFF) + 12, 0, 0)
    open(path, "wb").write(data)


def without_exports(path):
    """Empties a PE file's export directory: the DLL loads, GetProcAddress finds nothing in it."""
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", data, optional)[0] == 0x20B else 96)
    struct.pack_into("<II", data, directories, 0, 0)
    open(path, "wb").write(data)


def without_button_texts(path):
    text = open(path, "rb").read().decode("utf-16")
    start = text.index("[BUTTON]")
    end = text.find("\n[", start + 1)
    with open(path, "wb") as f:
        f.write((text[:start] + (text[end + 1:] if end > 0 else "")).encode("utf-16"))


def blank_buttons(gui, dialog):
    """The visible push buttons of `dialog` and its pages that show no text."""
    found = []

    def walk(hwnd, depth):
        for child in gui.must("children", hwnd)["children"]:
            if not child["style"] & WS_VISIBLE:
                continue
            if child["class"] == "Button" and child["style"] & 0xF in (0, 1) and not child["text"]:
                found.append(child["id"])
            if child["class"] == "#32770" and depth < 2:
                walk(child["hwnd"], depth + 1)
    walk(dialog["hwnd"], 0)
    return found


# A theme without bitmaps gives plain push buttons labelled with their tips; a theme without
# its entry points stops the utility with a message that names it; a message file without
# button texts gives the program's own labels.
@pytest.mark.parametrize("broken, file", [("bitmaps", ("Themes", "Quelbotheme.dll")),
                                          ("exports", ("Themes", "Quelbotheme.dll")),
                                          ("buttons", ("Pnxmsg.ini",))])
def test_broken_resources_give_a_usable_dialog_or_a_clear_stop(paths, lan_ns, broken, file):
    folder = os.path.join(paths.build, "zovu_broken_%s_%d" % (broken, os.getpid()))
    shutil.rmtree(folder, ignore_errors=True)
    shots = os.path.join(paths.build, "layout_shots")
    os.makedirs(shots, exist_ok=True)
    with rig.bridged_simulator(paths, lan_ns, [SERVER], THIS_PC) as (sim, bridge, start):
        sim.identity(SERVER, host="LAB-BROKEN", model="QZ-7000")
        sim.plug(SERVER, name=NAME, port="1", location="1-1", interfaces=[[8, 6]])
        exe = install_copy(paths, folder, False)
        {"bitmaps": without_bitmaps, "exports": without_exports,
         "buttons": without_button_texts}[broken](os.path.join(folder, *file))
        utility = rig.Utility(paths, ["-dlog", "-m"], exe=exe)
        gui = rig.Gui(paths)
        try:
            if broken == "exports":
                box = gui.message_box(60000)
                assert box["text"].startswith("Quelbotheme.dll could not be found."), box
                gui.answer(box)
                assert utility.wait(30) == 0
                return
            dialog = gui.must("dialog", LIST, 60000)
            gui.screenshot_png(os.path.join(shots, "main_without_%s.png" % broken), dialog["rect"])
            assert outside(gui, dialog) == []
            if broken == "bitmaps":
                buttons = {c["id"]: c for c in gui.must("children", dialog["hwnd"])["children"]
                           if c["class"] == "Button" and 1018 <= c["id"] <= 1024}
                assert len(buttons) == 7 and all(b["text"] and b["style"] & 0xF != 0xB
                                                 for b in buttons.values()), buttons
                return
            rows = lambda: [r for r in gui.must("rows", dialog["hwnd"], LIST)["list"]["rows"] if "name" in r]
            rig.wait_for(lambda: [r for r in rows() if r["name"] == NAME], timeout=60, seen=rows)
            gui.must("selectonly", dialog["hwnd"], LIST, 0)
            gui.must("post", dialog["hwnd"], rig.WM_COMMAND, PROPERTY, 0)
            box = gui.must("dialog", APPLY, 20000)
            assert blank_buttons(gui, box) == []
            gui.must("press", box["hwnd"], 2)
            gui.must("gone", box["hwnd"], 10000)
            gui.must("press", dialog["hwnd"], CONNECT)
            rig.wait_for(lambda: rows()[0]["state"] == CONNECTED, timeout=60, seen=rows)
            gui.must("press", dialog["hwnd"], DISCONNECT)
            confirm = gui.must("dialog", CONFIRM_TEXT, 30000)
            children = gui.children(confirm["hwnd"])
            assert (children[1]["text"], children[2]["text"]) == ("Yes", "No"), children
            gui.must("press", confirm["hwnd"], 2)
            gui.must("gone", confirm["hwnd"], 10000)
        finally:
            utility.close()
            shutil.rmtree(folder, ignore_errors=True)
