"""Storage-list benchmark, a part of tools/bench_discovery.py (--only storage): one simulated
server offers a 4,394-share storage list of about 62 KB, polled every 3 s. The harness's
probe thread sends WM_NULL to the service window every 20 ms with SendMessageTimeout (the
server windows share its thread) and keeps the longest wait: over the first list, over polls
that bring the same list, and over the poll after one share changed."""

import os
import time

from simctl import Simulator

SERVER = "10.77.0.8"
SHARES = 4394
PER_STORAGE = 255
DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz"


def share_name(n):
    return DIGITS[n // 1296 % 36] + DIGITS[n // 36 % 36] + DIGITS[n % 36]


def nas_news(h):
    return len([l for _, l in h.seen if l.get("msg") == "PNXN_NAS" and l.get("kind") == 1])


def bench_storage(args, harness_class):
    print("== Storage list of %d shares (one server, polled every 3 s)" % SHARES)
    h = harness_class(args.wine_run, args.harness, args.library)
    try:
        with Simulator([SERVER], netns=os.environ["QZ_LAN_NS"], discovery=True, max_seconds=600) as sim:
            for command in ("GET USB_DEVICE_LIST", "GET USB_DEVICE_LIST_EX", "GET USB_DEVICE_LIST_EX_II"):
                sim.set_reply("*", command, b"\0")
            sim.identity(SERVER, storage=True)
            for first in range(0, SHARES, PER_STORAGE):
                shares = [dict(name=share_name(n)) for n in range(first, min(first + PER_STORAGE, SHARES))]
                sim.add_storage(SERVER, "U%d" % (first // PER_STORAGE), shares=shares)
            size = len(sim.storage_reply(SERVER))
            h.command("register")
            h.command("probe start every=20")
            started = time.monotonic()
            h.command("start mode=9 timer=3000 broad=0")
            while nas_news(h) == 0 and time.monotonic() - started < 300:
                h.wait(lambda l: l.get("msg") == "PNXN_NAS", 5)
            # The rest of the first list's notices come on the same message.
            h.command("enumservers", timeout=300)
            first_ms = (time.monotonic() - started) * 1000
            first = h.command("probe stop", timeout=300)
            entries = nas_news(h)
            mark = sim.mark()
            h.command("probe start every=20")
            time.sleep(20)
            same = h.command("probe stop", timeout=300)
            polls = len([e for e in sim.log(SERVER, mark) if e.get("proto") == "rwp" and e.get("type") == 1
                         and e.get("command") == "GET STORAGE_LIST"])
            sim.update_share(SERVER, "U0", 0, mounted=False)
            h.command("probe start every=20")
            time.sleep(7)
            changed = h.command("probe stop", timeout=300)
        print("   reply %d bytes; entries made %d; first list taken %.0f ms after the start"
              % (size, entries, first_ms))
        for name, figures in (("the first list", first), ("%d polls, same list" % polls, same),
                              ("the poll after a change", changed)):
            print("   max WM_NULL wait, %-24s %s ms (%s probes, %s over 500 ms)"
                  % (name, figures.get("max_ms"), figures.get("count"), figures.get("over_500")))
    finally:
        h.quit()
