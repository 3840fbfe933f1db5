#!/usr/bin/python3
"""Checks that a deliverable's includes run one way: a file includes only headers of its own
folder or of the folders before it (a folder counts with the folders below it). Headers are
included by bare name through include directories, so each name is looked up in the folder that
holds it; names found in none of the deliverable's folders (system, common/) are not checked.
The top folder comes first, then the layers as given, and the client library's own DLL files
(its entry dll_main.cpp and its platform calls dll_platforms.cpp) last. Prints each include
that reaches up and fails if any.
Usage: check_layers.py DIR LAYER...   (lowest first: client/CMakeLists.txt lists the library's;
the utility's are toolkit, then the program app)"""

import os
import re
import sys

DLL_FILES = ("dll_main.cpp", "dll_platforms.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def files_of(client, layer):
    """The sources of a layer as paths below it; the top folder "." holds only its own files."""
    folder = os.path.join(client, layer)
    if layer == ".":
        return sorted(f for f in os.listdir(folder)
                      if f.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(folder, f)))
    found = []
    for here, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(here, f), folder) for f in names if f.endswith((".h", ".cpp"))]
    return sorted(found)


def main(client, layers):
    layers = ["."] + layers
    missing = [layer for layer in layers if not os.path.isdir(os.path.join(client, layer))]
    folders = [f for f in os.listdir(client) if os.path.isdir(os.path.join(client, f))]
    unlisted = sorted(set(folders) - set(layers))
    if missing or unlisted:
        print("layers without a folder: %s; folders not in the order: %s" % (missing, unlisted))
        return 1
    home = {}  # header name -> rank of its folder
    for rank, layer in enumerate(layers):
        for path in files_of(client, layer):
            name = os.path.basename(path)
            if name.endswith(".h"):
                if name in home:
                    print("%s: header name held by two folders" % name)
                    return 1
                home[name] = rank
    faults = 0
    for rank, layer in enumerate(layers):
        for name in files_of(client, layer):
            own = len(layers) if layer == "." and name in DLL_FILES else rank
            with open(os.path.join(client, layer, name), encoding="utf-8") as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                header = os.path.basename(header)
                if home.get(header, -1) > own:
                    print("%s/%s includes %s of %s/" % (layer, name, header, layers[home[header]]))
                    faults += 1
    if faults:
        print("%d includes reach a later layer (order: %s)" % (faults, ", ".join(layers)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
