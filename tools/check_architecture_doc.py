#!/usr/bin/python3
"""Checks that docs/architecture.md stays true to the tree: it names every top folder as
`folder/`, every folder of the utility and of its program as `utility/folder/` and
`utility/app/folder/`, and every folder of tests/ two deep as `tests/folder/` (but for those
that mirror a deliverable's folder of the same name), and its picture of the client library's
layers stacks them in the order the build gives (each "upper --> lower" line of the picture,
lowest first).
Usage: check_architecture_doc.py SOURCE_DIR LAYER...   (as client/CMakeLists.txt lists them)"""

import os
import re
import sys


def subfolders(path):
    return sorted(d for d in os.listdir(path) if os.path.isdir(os.path.join(path, d)))


def test_folders(root):
    """tests/ and the folders below it, two deep; one that mirrors the folder of the same path
    below the top (tests/client/base beside client/base) is named by its deliverable's."""
    tests = os.path.join(root, "tests")
    found = []
    for first in subfolders(tests):
        found.append("tests/" + first)
        for second in subfolders(os.path.join(tests, first)):
            if not os.path.isdir(os.path.join(root, first, second)):
                found.append("tests/%s/%s" % (first, second))
    return found


def main(root, layers):
    with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as f:
        text = f.read()
    skip = {"build", "dist"}
    folders = sorted(d for d in os.listdir(root)
                     if os.path.isdir(os.path.join(root, d)) and not d.startswith(".")
                     and d not in skip and not d.startswith("__"))
    utility = os.path.join(root, "utility")
    folders += ["utility/" + d for d in subfolders(utility)]
    folders += ["utility/app/" + d for d in subfolders(os.path.join(utility, "app"))]
    folders += test_folders(root)
    missing = [d for d in folders if "`%s/`" % d not in text]
    for d in missing:
        print("docs/architecture.md does not name the folder %s/" % d)
    # The picture's edges point from each layer down to the one it stands on.
    below_to_above = {lower: upper for upper, lower in
                      re.findall(r"^\s*(\w+)\s*-->\s*(\w+)\s*$", text, re.M)}
    stack, layer = [], "top"
    while layer in below_to_above and len(stack) <= len(below_to_above):
        layer = below_to_above[layer]
        stack.append(layer)
    if stack != layers:
        print("the layer picture stacks %s; the build's order is %s" % (stack, layers))
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
