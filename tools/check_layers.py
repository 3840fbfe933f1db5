#!/usr/bin/python3
"""Checks that a deliverable's includes run one way: a file includes only headers of its own
folder or of the folders before it (a folder counts with the folders below it, unless those are
listed as layers of their own, "app" before "app/views": then each has its place). Headers are
included by bare name through include directories, so each name is looked up in the folder that
holds it; names found in none of the deliverable's folders (system, common/) are not checked.
The top folder comes first, then the layers as given, and the client library's own DLL files
(its entry dll_main.cpp and its platform calls dll_platforms.cpp) last. Prints each include
that reaches up and fails if any.

With --circles it also fails on a circle among the deliverable's files, in any folder: a file
and its header count as one (x.h with x.cpp), which stands on another when either includes the
other's header. A circle (a on b, b on a, or longer) means neither can be read, tested or moved
without the other; the few loops that are the right shape are listed in ALLOWED_CIRCLES with
their reason.
Usage: check_layers.py [--circles] DIR LAYER...   (lowest first: client/CMakeLists.txt lists the
library's, tests/utility/CMakeLists.txt the utility's)"""

import os
import re
import sys

DLL_FILES = ("dll_main.cpp", "dll_platforms.cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Circles that are the right shape, each with its reason:
#   frozenset({"folder/a", "folder/b"}): "why the two must know each other",
ALLOWED_CIRCLES = {
}


def files_of(client, layer, layers=()):
    """The sources of a layer as paths below it; the top folder "." holds only its own files, and
    a folder whose subfolders are layers of their own holds only what is outside them."""
    folder = os.path.join(client, layer)
    if layer == ".":
        return sorted(f for f in os.listdir(folder)
                      if f.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(folder, f)))
    found = []
    for here, subfolders, names in os.walk(folder):
        subfolders[:] = [d for d in subfolders if posix(os.path.join(layer, os.path.relpath(here, folder), d)) not in layers]
        found += [os.path.relpath(os.path.join(here, f), folder) for f in names if f.endswith((".h", ".cpp"))]
    return sorted(found)


def posix(path):
    return os.path.normpath(path).replace(os.sep, "/")


def unlisted_folders(client, layers):
    """The folders with sources that have no place in the order: those of the top folder, and
    those beside a subfolder that is a layer of its own (a script folder has no sources)."""
    parents = ["."] + [layer for layer in layers if any(other.startswith(layer + "/") for other in layers)]
    unlisted = []
    for parent in parents:
        here = os.path.join(client, parent)
        for name in sorted(os.listdir(here)):
            folder = posix(os.path.join(parent, name))
            if os.path.isdir(os.path.join(here, name)) and folder not in layers and files_of(client, folder):
                unlisted.append(folder)
    return unlisted


def circles(edges):
    """The groups of two or more nodes that reach one another (Tarjan's strongly connected
    components), each sorted, in a stable order."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(edges[node]):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(max(sys.getrecursionlimit(), 4 * len(edges) + 100))
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return sorted(found)


def check_circles(client, layers):
    """Prints each circle among the files of the layers that ALLOWED_CIRCLES does not list; the
    number printed."""
    node_of_header, sources = {}, {}
    for layer in layers:
        for path in files_of(client, layer, layers):
            node = posix(os.path.join(layer, os.path.splitext(path)[0]))
            sources.setdefault(node, []).append(os.path.join(client, layer, path))
            if path.endswith(".h"):
                node_of_header[os.path.basename(path)] = node
    edges = {node: set() for node in sources}
    for node, paths in sources.items():
        for path in paths:
            with open(path, encoding="utf-8") as f:
                for header in INCLUDE.findall(f.read()):
                    other = node_of_header.get(os.path.basename(header))
                    if other and other != node:
                        edges[node].add(other)
    faults = 0
    for group in circles(edges):
        if frozenset(group) in ALLOWED_CIRCLES:
            continue
        print("circle: %s" % ", ".join(group))
        for node in group:
            for other in sorted(edges[node] & set(group)):
                print("  %s includes %s.h" % (node, other))
        faults += 1
    return faults


def main(client, layers, with_circles=False):
    layers = ["."] + [posix(layer) for layer in layers]
    missing = [layer for layer in layers if not os.path.isdir(os.path.join(client, layer))]
    unlisted = unlisted_folders(client, layers)
    if missing or unlisted:
        print("layers without a folder: %s; folders not in the order: %s" % (missing, unlisted))
        return 1
    home = {}  # header name -> rank of its folder
    for rank, layer in enumerate(layers):
        for path in files_of(client, layer, layers):
            name = os.path.basename(path)
            if name.endswith(".h"):
                if name in home:
                    print("%s: header name held by two folders" % name)
                    return 1
                home[name] = rank
    faults = 0
    for rank, layer in enumerate(layers):
        for name in files_of(client, layer, layers):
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
    loops = check_circles(client, layers) if with_circles else 0
    if loops:
        print("%d circle%s among the files of %s" % (loops, "" if loops == 1 else "s", client))
    return 1 if faults or loops else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    with_circles = args[:1] == ["--circles"]
    if with_circles:
        args = args[1:]
    sys.exit(main(args[0], args[1:], with_circles))
