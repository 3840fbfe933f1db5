"""What the utility shows is whole, left to right and right to left: every visible control of
the main dialog, the about box, every page of the property dialog (of a storage device and of a
printer, whose pages show its printer rows and the application field) and of the options dialog
lies inside its dialog's client area, and a device name with ampersands shows them as
themselves. The utility runs from an install copy of its own, whose message file names the
Arabic character set for the right-to-left run. Screenshots of each page are kept in the build
folder (layout_shots/)."""

import os
import shutil
import struct
import sys
import time

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "guidriver"))

import utility_rig as rig  # noqa: E402

SERVER, THIS_PC, OTHER_PC = "10.77.0.47", "10.77.0.1", "10.77.0.53"
NAME, PRINTER, SHARED = "R&D Label & Co", "Layout Printer", "Shared Scanner"
LIST, CONNECT, DISCONNECT, PROPERTY, OPTION, APPLY = 1082, 1019, 1020, 1018, 1021, 1025
ABOUT_COMMAND, ABOUT_TEXT, TAB = 0x825B, 1054, 1095
TCM_SETCURFOCUS = 0x1330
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
        sim.plug(SERVER, name=PRINTER, port="2", location="1-2", interfaces=[[7, 1]])
        # In use by a PC where nobody answers: its request toast says so after 5 s.
        shared = sim.plug(SERVER, name=SHARED, port="3", location="1-3", interfaces=[[6, 1]])
        sim.give_device(SERVER, shared, address=OTHER_PC, name="other-pc")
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


MAIN_BUTTONS = (1024, 1095, 1021, 1022, 1019, 1020, 1018, 1023)


def white_corners(gui, dialog):
    """The main dialog's image buttons whose rounded top-left corner does not show the band
    beside the button (two pixels to its left, on the same row of the band's gradient)."""
    buttons = {i: c["rect"] for i, c in gui.children(dialog["hwnd"]).items()
               if i in MAIN_BUTTONS and c["style"] & WS_VISIBLE}
    left, top = dialog["rect"][:2]
    pixels = gui.screenshot_rows(dialog["rect"])
    found = []
    for i, rect in sorted(buttons.items()):
        x, y = min(rect[0], rect[2]) - left, rect[1] - top
        corner, beside = pixels[y][x * 3:x * 3 + 3], pixels[y][(x - 2) * 3:(x - 1) * 3]
        if any(abs(a - b) > 12 for a, b in zip(corner, beside)):
            found.append((i, tuple(corner), tuple(beside)))
    return found


def shown_page(gui, box):
    pages = [c["hwnd"] for c in gui.must("children", box["hwnd"])["children"]
             if c["class"] == "#32770" and c["style"] & WS_VISIBLE]
    return pages[0] if pages else None


def offered_printer_setup_closed(gui, shot=None):
    """A new printer: its set-up is offered once (photographed to `shot`); the offer is closed."""
    offer = gui("dialog", PROGRESS_CLOSE, 20000)
    if offer.get("ok"):
        rig.wait_for(lambda: gui.children(offer["hwnd"])[1032]["enabled"], timeout=30)
        if shot:
            gui.screenshot_png(shot, offer["rect"])
        gui.must("press", offer["hwnd"], 1032)
        gui.must("gone", offer["hwnd"], 60000)


# Each dialog: its opening command, a control that tells it, its closing button, the device
# selected for it and its pages. The printer's property pages show its printer rows.
DIALOGS = (("about", ABOUT_COMMAND, ABOUT_TEXT, 1, NAME, 1),
           ("property", PROPERTY, APPLY, 2, NAME, 2),
           ("property_printer", PROPERTY, APPLY, 2, PRINTER, 2),
           ("options", OPTION, APPLY, 2, NAME, 3))


def test_every_dialog_is_whole_and_names_keep_their_ampersands(paths, shown):
    mode, gui, sim = shown
    shots = os.path.join(paths.build, "layout_shots")
    os.makedirs(shots, exist_ok=True)
    dialog = gui.must("dialog", LIST, 60000)
    names = lambda: {r["name"]: i for i, r in enumerate(gui.must("rows", dialog["hwnd"], LIST)["list"]["rows"])
                     if "name" in r}
    rig.wait_for(lambda: {NAME, PRINTER, SHARED} <= set(names()), timeout=60, seen=names)
    offered_printer_setup_closed(gui, os.path.join(shots, "progress_offer_%s.png" % mode))
    problems = {"main": outside(gui, dialog)}
    gui.screenshot_png(os.path.join(shots, "main_%s.png" % mode), dialog["rect"])
    problems["main button corners"] = white_corners(gui, dialog)

    # Every page of each dialog, looked at and photographed, in this run's direction.
    for name, command, child, button, device, pages in DIALOGS:
        gui.must("selectonly", dialog["hwnd"], LIST, names()[device])
        gui.must("post", dialog["hwnd"], rig.WM_COMMAND, command, 0)
        box = gui.must("dialog", child, 20000)
        if command == PROPERTY:  # the title names the device as it is written
            problems["%s title" % name] = [] if device in box["title"] else [box["title"]]
        for page in range(pages):
            if page:
                # The tab control is asked for the page itself: the arrow key that reaches it
                # differs with the mirroring, and Wine's mirrored tabs answer neither arrow.
                before = shown_page(gui, box)
                tab = gui.children(box["hwnd"])[TAB]["hwnd"]
                gui.must("post", tab, TCM_SETCURFOCUS, page, 0)
                rig.wait_for(lambda: shown_page(gui, box) not in (None, before), timeout=20)
            problems["%s %d" % (name, page)] = outside(gui, box)
            gui.screenshot_png(os.path.join(shots, "%s_%d_%s.png" % (name, page, mode)), box["rect"])
        gui.must("press", box["hwnd"], button)
        gui.must("gone", box["hwnd"], 10000)
    assert problems == {key: [] for key in problems}, problems
    assert len(problems) == 2 + sum(d[-1] + (d[1] == PROPERTY) for d in DIALOGS), sorted(problems)

    # The owner-drawn help menu, photographed in this run's direction.
    gui.must("post", dialog["hwnd"], rig.WM_COMMAND, HELP, 0)
    menu = gui.must("menus", 10000)["menus"][0]
    gui.screenshot_png(os.path.join(shots, "help_menu_%s.png" % mode), menu["rect"])
    gui("keys", menu["hwnd"], "escape")  # the menu may have closed on its own (focus)
    rig.wait_for(lambda: not gui("menus", 200).get("ok"), timeout=10)

    # The permit question shows the name as it is: connect, then disconnect it in use.
    state = lambda: gui.must("rows", dialog["hwnd"], LIST)["list"]["rows"][names()[NAME]]["state"]
    gui.must("selectonly", dialog["hwnd"], LIST, names()[NAME])
    gui.must("press", dialog["hwnd"], CONNECT)
    progress = gui("dialog", PROGRESS_CLOSE, 10000)  # photographed when still there
    if progress.get("ok"):
        gui.screenshot_png(os.path.join(shots, "progress_%s.png" % mode), progress["rect"])
    rig.wait_for(lambda: state() == CONNECTED, timeout=60, seen=state)
    gui.must("press", dialog["hwnd"], DISCONNECT)
    confirm = gui.must("dialog", CONFIRM_TEXT, 30000)
    text = gui.children(confirm["hwnd"])[CONFIRM_TEXT]
    gui.screenshot_png(os.path.join(shots, "permit_%s.png" % mode), confirm["rect"])
    assert outside(gui, confirm) == []
    assert NAME in text["text"] and text["style"] & SS_NOPREFIX, text
    # Right to left, the icon stands right of the text and Yes right of No.
    icon, yes, no = (gui.children(confirm["hwnd"])[i]["rect"][0] for i in (1040, 1, 2))
    assert (icon > text["rect"][0], yes > no) == ((True, True) if mode == "rtl" else (False, False))
    gui.must("press", confirm["hwnd"], 2)
    gui.must("gone", confirm["hwnd"], 10000)

    toast_is_its_twin_mirrored(gui, dialog, names()[SHARED], mode, shots)


TOAST, REQUEST, TOAST_MESSAGE, TOAST_BUTTONS = "Request to use a device", 1023, 1111, (1030, 1029, 2)
_toasts = {}  # the left-to-right toast, which the right-to-left run compares with


def in_text_area(x, y, width):
    """The toast's title, message and lower text areas (left-to-right client coordinates), with
    a pixel of margin: the texts read the same either way, and are not compared."""
    return (38 <= y < 157 and 93 <= x < width - 13) or (153 <= y < 200 and 23 <= x < width - 13)


def toast_is_its_twin_mirrored(gui, dialog, row, mode, shots):
    """The request toast right to left is its left-to-right twin mirrored once: the artwork, the
    program icon, the places of the texts and of the buttons."""
    gui.must("selectonly", dialog["hwnd"], LIST, row)
    gui.must("post", dialog["hwnd"], rig.WM_COMMAND, REQUEST, 0)
    hwnd = gui.must("wait", "#32770", TOAST, 20000)["hwnd"]
    rig.wait_for(lambda: "does not answer" in gui.must("text", hwnd, TOAST_MESSAGE)["text"], timeout=60)
    toast = rig.wait_for(lambda: (lambda t: t if t["visible"] else None)(gui.must("find", "#32770", TOAST, 5000)))
    client = toast["client"]
    left, right = sorted((client[0], client[2]))
    width = right - left
    pixels = gui.screenshot_rows([left, client[1], right, client[3]])
    rig.write_png(pixels, os.path.join(shots, "request_toast_%s.png" % mode))
    buttons = {i: c["rect"] for i, c in gui.children(hwnd).items() if i in TOAST_BUTTONS and c["visible"]}
    buttons = {i: (r[0] - left, r[1] - client[1], r[2] - left, r[3] - client[1]) for i, r in buttons.items()}
    gui.must("press", hwnd, 2)
    gui.must("gone", hwnd, 10000)
    if mode == "ltr":
        _toasts["ltr"] = (pixels, width, buttons)
        return
    assert "ltr" in _toasts, "the left-to-right run comes first"
    twin, twin_width, twin_buttons = _toasts["ltr"]
    assert (width, len(pixels)) == (twin_width, len(twin)), "the two toasts differ in size"
    assert buttons == {i: (width - r[2], r[1], width - r[0], r[3]) for i, r in twin_buttons.items()}, \
        (buttons, twin_buttons)
    mirrored = [b"".join(row[x * 3:x * 3 + 3] for x in reversed(range(width))) for row in pixels]

    def compared(x, y):
        return not in_text_area(x, y, width) and \
            not any(r[0] <= x < r[2] and r[1] <= y < r[3] for r in twin_buttons.values())
    differ = [(x, y) for y in range(len(twin)) for x in range(width)
              if compared(x, y) and mirrored[y][x * 3:x * 3 + 3] != twin[y][x * 3:x * 3 + 3]]
    if differ:
        rig.write_png(mirrored, os.path.join(shots, "request_toast_rtl_mirrored.png"))
    assert len(differ) <= 20, "%d pixels differ from the left-to-right toast, e.g. %r" % (len(differ), differ[:10])
    # A button's label reads the right way: its white text pixels are those of its twin, not
    # their mirror image (the face may differ with the focus).
    def label(rows, r):
        return {(x, y) for y in range(3, r[3] - r[1] - 3) for x in range(3, r[2] - r[0] - 3)
                if min(rows[r[1] + y][(r[0] + x) * 3:(r[0] + x + 1) * 3]) >= 230}
    for i, r in twin_buttons.items():
        wanted, drawn = label(twin, r), label(pixels, buttons[i])
        # A mirrored copy may place the picture a pixel aside.
        differ = min(len(wanted ^ {(x + dx, y) for x, y in drawn}) for dx in (-1, 0, 1))
        assert wanted and differ <= 20, "button %d: %d of %d label pixels differ from its twin" % (i, differ, len(wanted))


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
    """The message file without its [BUTTON], [MENU] and [TAB] sections."""
    text = open(path, "rb").read().decode("utf-16")
    for section in ("[BUTTON]", "[MENU]", "[TAB]"):
        start = text.index(section)
        end = text.find("\n[", start + 1)
        text = text[:start] + (text[end + 1:] if end > 0 else "")
    with open(path, "wb") as f:
        f.write(text.encode("utf-16"))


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


# A theme without bitmaps gives plain push buttons labelled with their commands' names; a theme
# without its entry points stops the utility with a message that names it; a message file without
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
                # The file is there: the message says what is wrong with it.
                assert box["text"].startswith("Quelbotheme.dll is damaged or is not a theme"), box
                gui.answer(box)
                assert utility.wait(30) == 10  # the stop is not reported as success
                return
            dialog = gui.must("dialog", LIST, 60000)
            gui.screenshot_png(os.path.join(shots, "main_without_%s.png" % broken), dialog["rect"])
            assert outside(gui, dialog) == []
            if broken == "bitmaps":
                buttons = {c["id"]: c for c in gui.must("children", dialog["hwnd"])["children"]
                           if c["class"] == "Button" and 1018 <= c["id"] <= 1024}
                assert len(buttons) == 7 and all(b["text"] and b["style"] & 0xF != 0xB
                                                 for b in buttons.values()), buttons
                # Labelled with the commands' names, which fit, not with the long tips.
                assert {b["text"] for b in buttons.values()} == {
                    "Re&fresh", "&Help", "&Options...", "&Connect", "&Disconnect", "&Properties",
                    "&Request release"}, buttons
                return
            rows = lambda: [r for r in gui.must("rows", dialog["hwnd"], LIST)["list"]["rows"] if "name" in r]
            rig.wait_for(lambda: [r for r in rows() if r["name"] == NAME], timeout=60, seen=rows)
            gui.must("selectonly", dialog["hwnd"], LIST, 0)
            gui.must("post", dialog["hwnd"], rig.WM_COMMAND, PROPERTY, 0)
            box = gui.must("dialog", APPLY, 20000)
            assert blank_buttons(gui, box) == []
            gui.screenshot_png(os.path.join(shots, "property_without_%s.png" % broken), box["rect"])
            gui.must("press", box["hwnd"], 2)
            gui.must("gone", box["hwnd"], 10000)
            gui.must("post", dialog["hwnd"], rig.WM_COMMAND, HELP, 0)
            menu = gui.must("menus", 10000)["menus"][0]
            gui.screenshot_png(os.path.join(shots, "help_menu_without_%s.png" % broken), menu["rect"])
            gui("keys", menu["hwnd"], "escape")  # the menu may have closed on its own (focus)
            rig.wait_for(lambda: not gui("menus", 200).get("ok"), timeout=10)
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


def set_texts(path, texts):
    """Gives the message file's [section] key the texts of `texts` {(section, key): text}."""
    lines = open(path, "rb").read().decode("utf-16").split("\r\n")
    section = None
    for i, line in enumerate(lines):
        if line.startswith("["):
            section = line.strip("[]")
        elif "=" in line and (section, line.split("=", 1)[0]) in texts:
            lines[i] = line.split("=", 1)[0] + "=" + texts[(section, line.split("=", 1)[0])]
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("utf-16"))


LONG_TEXTS = {("PROPERTY", "ETHERNET"): "Hardware address of the server:",
              ("BUTTON", "SERVER"): "Open the web page of the &server",
              ("OPTION", "DISPLAY_01"): "The columns that the device list shows, in the order in which it shows them:",
              ("OPTION", "WIDTH"): "Width of the selected column in pixels:"}
HELP, BM_GETSTATE, BST_PUSHED, EM_GETMARGINS = 1022, 0xF2, 0x4, 0xD4
LABELS, FIELDS, WEB_PAGE = range(1061, 1067), range(1073, 1079), 1031
APPLICATION, APPLICATION_ICON, BEGIN_APPLI, END_APPLI = 1080, 0x8096, 1049, 1050
PRINTER_TEXT, PRINTER_CHECK, ERROR_CONNECT = 1068, 1069, 1052
DISPLAY_LABEL, WIDTH_LABEL = 1070, 1071


def soon(condition, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.3)
    return True


def page_with(gui, dialog, control):
    for child in gui.must("children", dialog["hwnd"])["children"]:
        if child["class"] == "#32770" and control in gui.children(child["hwnd"]):
            return child, gui.children(child["hwnd"])
    raise AssertionError("no page with control %d" % control)


def help_pressed_while_its_menu_is_open(gui, main, _):
    button = gui.children(main["hwnd"])[HELP]["hwnd"]
    gui.must("post", main["hwnd"], rig.WM_COMMAND, HELP, 0)
    seen = gui.must("menubutton", button, 10000)
    # The state counts only when the menu was still up after it was read.
    pressed = seen["state"] & BST_PUSHED if seen["openAfter"] else None
    rig.wait_for(lambda: not gui("menus", 200).get("ok"), timeout=10)
    released = not gui.must("send", button, BM_GETSTATE, 0, 0)["result"] & BST_PUSHED
    return {"pressed while open": bool(pressed), "released after": released}


def with_dialog(gui, main, row, command, child, check):
    gui.must("selectonly", main["hwnd"], LIST, row)
    gui.must("post", main["hwnd"], rig.WM_COMMAND, command, 0)
    box = gui.must("dialog", child, 20000)
    try:
        return check(box)
    finally:
        gui.must("press", box["hwnd"], 2)
        gui.must("gone", box["hwnd"], 10000)


def device_page_fits_its_texts(gui, main, rows):
    def check(box):
        page, c = page_with(gui, box, LABELS[0])
        widths = {c[i]["rect"][2] - c[i]["rect"][0] for i in LABELS}
        button = c[WEB_PAGE]["rect"]
        return {"labels one width over 100": len(widths) == 1 and min(widths) > 100,
                "labels end before their fields": all(c[l]["rect"][2] <= c[f]["rect"][0] for l, f in zip(LABELS, FIELDS)),
                "web page button grew leftwards": button[2] - button[0] > 110 and button[2] - page["rect"][0] == 342}
    return with_dialog(gui, main, rows[NAME], PROPERTY, APPLY, check)


def application_icon_follows_its_check_box(gui, main, rows):
    def check(box):
        page, c = page_with(gui, box, APPLICATION)
        field = c[APPLICATION]
        icons = gui.children(field["hwnd"])
        icon = icons.get(APPLICATION_ICON, {"rect": [0, 0, 0, 0], "enabled": True})
        left, top, right, bottom = icon["rect"]
        seen = {"17 x 17 inside the field": (right - left, bottom - top) == (17, 17) and field["rect"][0] <= left
                and right <= field["rect"][0] + 20 and field["rect"][1] <= top and bottom <= field["rect"][3],
                "text starts after it": gui.must("send", field["hwnd"], EM_GETMARGINS, 0, 0)["result"] & 0xFFFF >= 20,
                "greyed while unchecked": not icon["enabled"],
                "a disabled check box stays one": c[END_APPLI]["style"] & 0xF == 3 and not c[END_APPLI]["enabled"]}
        gui.must("check", page["hwnd"], BEGIN_APPLI, 1)
        seen["shown once checked"] = soon(lambda: gui.children(field["hwnd"]).get(APPLICATION_ICON, {}).get("enabled"))
        return seen
    return with_dialog(gui, main, rows[NAME], PROPERTY, APPLY, check)


def printer_texts_push_the_rows_below(gui, main, rows):
    def check(box):
        page, c = page_with(gui, box, PRINTER_TEXT)
        text, below, error = (c[i]["rect"] for i in (PRINTER_TEXT, PRINTER_CHECK, ERROR_CONNECT))
        return {"wrapped text taller than its row": text[3] - text[1] > 18,
                "rows below start after it": text[3] <= below[1] and below[3] <= error[1],
                "all on the page": max(ch["rect"][3] for ch in c.values() if ch["style"] & WS_VISIBLE) <= page["rect"][3]}
    return with_dialog(gui, main, rows[PRINTER], PROPERTY, APPLY, check)


def display_labels_centred_on_their_rows(gui, main, rows):
    def check(box):
        page, c = page_with(gui, box, DISPLAY_LABEL)
        seen = {}
        for label, centre, row in ((DISPLAY_LABEL, 100, 20), (WIDTH_LABEL, 256.5, 21)):
            top, bottom = c[label]["rect"][1] - page["rect"][1], c[label]["rect"][3] - page["rect"][1]
            seen[label] = bottom - top > row and abs((top + bottom) / 2 - centre) <= 1.5
        return seen
    return with_dialog(gui, main, rows[NAME], OPTION, APPLY, check)


# What the pages do with their texts, read from the controls' places and states.
FITTING = [help_pressed_while_its_menu_is_open, device_page_fits_its_texts, application_icon_follows_its_check_box,
           printer_texts_push_the_rows_below, display_labels_centred_on_their_rows]


def test_pages_fit_their_texts_and_help_stays_pressed_while_open(paths, lan_ns):
    folder = os.path.join(paths.build, "zovu_fitting_%d" % os.getpid())
    shutil.rmtree(folder, ignore_errors=True)
    with rig.bridged_simulator(paths, lan_ns, [SERVER], THIS_PC) as (sim, bridge, start):
        sim.identity(SERVER, host="LAB-FITTING", model="QZ-7000")
        sim.plug(SERVER, name=NAME, port="1", location="1-1", interfaces=[[8, 6]])
        sim.plug(SERVER, name=PRINTER, port="2", location="1-2", interfaces=[[7, 1]])
        # In use by a PC where nobody answers: its request toast says so after 5 s.
        shared = sim.plug(SERVER, name=SHARED, port="3", location="1-3", interfaces=[[6, 1]])
        sim.give_device(SERVER, shared, address=OTHER_PC, name="other-pc")
        exe = install_copy(paths, folder, False)
        set_texts(os.path.join(folder, "Pnxmsg.ini"), LONG_TEXTS)
        utility = rig.Utility(paths, ["-dlog", "-m"], exe=exe)
        gui = rig.Gui(paths)
        try:
            main = gui.must("dialog", LIST, 60000)
            names = lambda: {r["name"]: i for i, r in enumerate(gui.must("rows", main["hwnd"], LIST)["list"]["rows"])
                             if "name" in r}
            rig.wait_for(lambda: {NAME, PRINTER, SHARED} <= set(names()), timeout=60, seen=names)
            offered_printer_setup_closed(gui)
            seen = {check.__name__: check(gui, main, names()) for check in FITTING}
            wanted = {name: {key: True for key in value} for name, value in seen.items()}
            assert seen == wanted, seen
        finally:
            utility.close()
            shutil.rmtree(folder, ignore_errors=True)
