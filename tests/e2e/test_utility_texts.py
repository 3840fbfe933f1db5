"""Names a server sends, as the utility shows them: a host name, a model name and a device name
with a tab, a bell, an escape or a line break show those as blanks in the list, the tree and
the property dialog, and no line of the log is broken or made by them."""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "sim"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "guidriver"))

import utility_rig as rig  # noqa: E402

SERVER, THIS_PC = "10.77.0.48", "10.77.0.1"
LIST, TREE, PROPERTY, SWITCH, APPLY = 1082, 1099, 1018, 1095, 1025
FIELD_DEVICE, FIELD_MODEL, FIELD_HOST = 1073, 1075, 1076


def controls(text):
    return [c for c in text if ord(c) < 0x20 or ord(c) == 0x7F]


@pytest.mark.parametrize("host, model, name", [
    ("LAB\tHOST", "QZ\t7000", "Tab\there"),
    ("LAB\x07\x1bHOST", "QZ\r\nFORGED LINE", "Bell\x07Esc\x1bEnd\r\nX"),
])
def test_outside_names_show_control_characters_as_blanks(paths, lan_ns, host, model, name):
    with rig.bridged_simulator(paths, lan_ns, [SERVER], THIS_PC) as (sim, bridge, start):
        sim.identity(SERVER, host=host, model=model)
        sim.plug(SERVER, name=name, port="1", location="1-1", interfaces=[[8, 6]])
        rig.clear_logs(paths)
        start()
        gui = rig.Gui(paths)
        dialog = gui.must("dialog", LIST, 60000)
        rows = lambda: [r for r in gui.must("rows", dialog["hwnd"], LIST)["list"]["rows"] if r.get("host")]
        row = rig.wait_for(rows, timeout=60, seen=rows)[0]
        os.makedirs(os.path.join(paths.build, "layout_shots"), exist_ok=True)
        gui.screenshot_png(os.path.join(paths.build, "layout_shots", "outside_names_%d.png" % len(host)), dialog["rect"])
        shown = {"row": [row["name"], row["host"], row["model"]] + row["cells"]}
        gui.must("selectonly", dialog["hwnd"], LIST, 0)
        gui.must("post", dialog["hwnd"], rig.WM_COMMAND, PROPERTY, 0)
        box = gui.must("dialog", APPLY, 20000)
        fields = {}
        for page in [c for c in gui.must("children", box["hwnd"])["children"] if c["class"] == "#32770"]:
            fields.update(gui.children(page["hwnd"]))
        shown["property"] = [box.get("text", "")] + [fields[i]["text"] for i in (FIELD_DEVICE, FIELD_MODEL, FIELD_HOST)]
        gui.must("press", box["hwnd"], 2)
        gui.must("gone", box["hwnd"], 10000)
        server = gui.must("treeitems", dialog["hwnd"], TREE)["items"][0]
        shown["tree"] = [server["text"], server["host"], server["model"]] + [c["text"] for c in server["children"]]
        assert {k: [t for t in v if controls(t)] for k, v in shown.items()} == {"row": [], "property": [], "tree": []}
        assert shown["property"][3] == host.translate({9: 32, 7: 32, 27: 32}), shown
        lines = rig.log_lines(paths)
        assert not [line for line in lines if "FORGED" in line and not line.startswith("  ")], lines
