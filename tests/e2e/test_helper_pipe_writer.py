"""The library's records to the printer helper service never hold its caller: beside a helper
service that accepts every writer and never reads (sim/helper_pipe_sink.cpp), loading the
library and registering, and initialising again, each return within a few seconds, and the
library unloads at once with no writer of it left behind. The records are still offered: the
stand-in sees a writer each time.  Holds the real pipe, so it runs alone.
"""

import os
import subprocess
import threading
import time

from conftest import Harness
from test_devices import ok

BOUND_S = 6


def test_a_helper_that_never_reads_holds_no_call(paths):
    sink = subprocess.Popen([paths.wine_run, os.path.join(paths.bin, "qz_pipe_sink.exe"), "60"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = []
    try:
        assert sink.stdout.readline().strip() == b"ready"
        threading.Thread(target=lambda: lines.extend(sink.stdout), daemon=True).start()
        h = Harness(paths)
        try:
            took = {}
            for command in ("register", "unregister", "uninitialize", "initialize"):
                begun = time.monotonic()
                ok(h.command(command, timeout=50))
                took[command] = time.monotonic() - begun
            print("seconds per call: %r" % took)
            assert max(took.values()) < BOUND_S, took
            # The first call sent the record that loading left due, initialising sends another.
            deadline = time.monotonic() + 20
            while len(lines) < 2 and time.monotonic() < deadline:
                time.sleep(0.2)
            assert len(lines) >= 2, lines
            begun = time.monotonic()
            ok(h.command("unload", timeout=50))
            assert time.monotonic() - begun < BOUND_S
            time.sleep(8)  # every writer has given up by now, and left the library's code
            assert h.proc.poll() is None, h.stderr
            assert h.command("help")["ok"]
        finally:
            h.close()
    finally:
        sink.stdin.close()  # the stand-in ends with its input
        sink.wait(timeout=30)
