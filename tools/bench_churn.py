"""Churn part of the discovery benchmark (tools/bench_discovery.py --only churn).

Hosts that never hold still: each answers every search with a hardware address it never used
before, and each device-list reply names its devices anew. The library runs against them with
a short Timer, once with its log off and once with it on (files and on-screen lists), each for
--churn-seconds. Every 10 s it samples, of the process that holds the library: its threads
(/proc), its committed private bytes (harness "memory"), the servers listed, the sections of
its INI settings store, its log files and the lines of its on-screen logs; a probe thread
sends WM_NULL to the service window every 20 ms and keeps the longest wait.
"""

import os
import re
import shutil
import tempfile
import time

from simctl import Simulator

MB = 1024 * 1024
CHURN_HOSTS = ["10.77.0.%d" % n for n in range(100, 120)]
CHURN_DEVICES = 8
CHURN_TIMER_MS = 2000
SAMPLE_SECONDS = 10


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def ini_sections(path):
    if not os.path.exists(path):
        return 0
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("utf-16") if data.startswith(b"\xff\xfe") else data.decode("latin-1")
    return len(re.findall(r"^\s*\[[^\]\r\n]*\]", text, re.M))


def churn_simulator(max_seconds):
    sim = Simulator(CHURN_HOSTS, netns=os.environ["QZ_LAN_NS"], discovery=True,
                    max_seconds=max_seconds).start()
    sim.identity("*", churn_mac=True)
    for n, address in enumerate(CHURN_HOSTS):
        for d in range(CHURN_DEVICES):
            sim.plug(address, name="Churn %02d-%d" % (n, d), location="1-%d" % (d + 1),
                     port=str(d + 1), interfaces=[[8, 6]], churn=True)
    return sim


def sample(harness, proc_memory, started, store, logs):
    inside = harness.command("memory", timeout=120)
    linux = proc_memory(harness.wine_pid())
    listed = len(harness.command("enumservers", timeout=120).get("handles", []))
    files = len(os.listdir(logs)) if logs and os.path.isdir(logs) else 0
    return {"t": time.monotonic() - started, "servers": listed, "threads": linux.get("Threads", 0),
            "private": inside.get("committed_private", 0), "sections": ini_sections(store),
            "files": files, "lines": inside.get("log_lines", 0)}


def churn_run(args, harness_class, proc_memory, log_on):
    folder = tempfile.mkdtemp(prefix="qz-churn-")
    store = os.path.join(folder, "store.ini")
    logs = os.path.join(folder, "logs") if log_on else None
    rows = []
    harness = harness_class(args.wine_run, args.harness, args.library)
    try:
        with churn_simulator(args.churn_seconds + 120):
            harness.command('register location="%s"' % wine_path(store))
            if log_on:
                os.makedirs(logs)
                harness.command('debugmode flags=1 folder="%s"' % wine_path(logs))
            harness.command("probe start every=20")
            started = time.monotonic()
            harness.command("start mode=1 timer=%d broad=0" % CHURN_TIMER_MS)
            while time.monotonic() - started < args.churn_seconds:
                time.sleep(SAMPLE_SECONDS)
                rows.append(sample(harness, proc_memory, started, store, logs))
            probe = harness.command("probe stop", timeout=120)
            harness.command("end", timeout=120)
    finally:
        harness.quit()
        shutil.rmtree(folder, ignore_errors=True)
    return rows, probe


def report(label, rows, probe):
    print("-- log %s" % label)
    print("   %6s %8s %8s %12s %9s %9s %10s" % ("s", "servers", "threads", "private MB", "sections",
                                                 "log files", "log lines"))
    for row in rows:
        if int(row["t"]) % 60 < SAMPLE_SECONDS or row is rows[-1]:
            print("   %6.0f %8d %8d %12.1f %9d %9d %10d" % (row["t"], row["servers"], row["threads"],
                                                        row["private"] / MB, row["sections"],
                                                        row["files"], row["lines"]))
    later = [r for r in rows if r["t"] >= 60] or rows
    peak = {key: max(r[key] for r in rows) for key in ("servers", "threads", "private", "sections",
                                                        "files", "lines")}
    print("   peaks: threads %d, private %.1f MB, store sections %d, log files %d, list-box lines %d;"
          " longest WM_NULL wait %s ms (%s probes, %s over 500 ms, %s timed out)"
          % (peak["threads"], peak["private"] / MB, peak["sections"], peak["files"], peak["lines"],
             probe.get("max_ms"), probe.get("count"), probe.get("over_500"), probe.get("timeouts")))
    thread_bound = 2 * max(r["servers"] for r in later) + 20
    threads_ok = max(r["threads"] for r in later) <= thread_bound
    growth = (later[-1]["private"] - later[0]["private"]) / MB
    print("   after the first minute: threads at most %d (goal %d: %s), private bytes %+.1f MB "
          "from %.0f s to %.0f s; wait goal 500 ms: %s"
          % (max(r["threads"] for r in later), thread_bound, "met" if threads_ok else "missed", growth,
             later[0]["t"], later[-1]["t"],
             "met" if (probe.get("max_ms") or 0) <= 500 else "missed"))


def bench_churn(args, harness_class, proc_memory):
    print("\n== Churn: %d hosts, each search a new hardware address, each device list %d devices "
          "named anew; Timer %d ms, %d s a run" % (len(CHURN_HOSTS), CHURN_DEVICES, CHURN_TIMER_MS,
                                                   args.churn_seconds))
    for log_on in (False, True):
        rows, probe = churn_run(args, harness_class, proc_memory, log_on)
        report("on (files and on-screen)" if log_on else "off", rows, probe)
