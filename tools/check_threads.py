#!/usr/bin/python3
"""Checks that the client library starts its threads one way: through StartLibraryThread, which
gives each thread a reference to the library so that FreeLibrary never unmaps code a thread
still runs. Any other way of running the library's code on a new or pooled thread is reported
with its file and line, except in the file that implements StartLibraryThread. Comments and
string literals are not looked at.
Usage: check_threads.py DIR   (the client library's folder)"""

import os
import re
import sys

STARTER = "StartLibraryThread"
# Calls that run code on a thread the library did not start through STARTER.
STARTS = re.compile(
    r"\b(CreateThread|CreateRemoteThread(?:Ex)?|_beginthread(?:ex)?|std\s*::\s*j?thread|std\s*::\s*async"
    r"|QueueUserWorkItem|CreateThreadpool(?:Work|Timer|Wait|Io)|TrySubmitThreadpoolCallback"
    r"|RegisterWaitForSingleObject|CreateTimerQueueTimer)\b(?!\s*::)")
DEFINES_STARTER = re.compile(r"^HANDLE\s+" + STARTER + r"\s*\([^;{]*\)\s*\{", re.M)
CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_only(text):
    """The text with comments and literals blanked, lines kept where they were."""
    return CODE_NOISE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def main(client):
    faults = 0
    starters = []
    for here, _, names in os.walk(client):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(here, name)
            with open(path, encoding="utf-8") as f:
                code = code_only(f.read())
            if DEFINES_STARTER.search(code):
                starters.append(path)
                continue
            for match in STARTS.finditer(code):
                line = code.count("\n", 0, match.start()) + 1
                print("%s:%d: %s starts a thread without %s" %
                      (os.path.relpath(path, client), line, match.group(1), STARTER))
                faults += 1
    if len(starters) != 1:
        print("%s is defined in %d files, not one: %s" % (STARTER, len(starters), starters))
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
