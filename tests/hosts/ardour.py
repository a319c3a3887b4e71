"""Drives Ardour 7 headless through ardour7-lua on its dummy backend, with the VST3 of a Linux build.

Usage: ardour.py DIST, where DIST holds virela.vst3. Checks that a session with edits, saved, closed and reopened
shows the same values and is not marked modified, and that a value set from the host and saved at once comes back.
Ardour shows no editor without its interface, so the editor's part of this is left to the Qtractor run.
"""

import os
import shutil
import sys
import time

import hosts

# Edits as Ardour's ports and normalised values: Voice Mode to Mono, Fold, Filter A Cutoff, Reverb Mix, LFO 1 Rate.
EDITS = {0: 0.5, 5: 0.4, 7: 0.6, 17: 0.5, 27: 0.75}
HOST_EDIT = {8: 0.7}  # Filter A Resonance, set after the reopen to show that the log sees the host's own changes
QUICK_TRIES = [{0: 1.0, 7: 0.3}, {0: 0.0, 7: 0.7}, {0: 0.5, 7: 0.45}]  # set and saved at once, one try each
TOLERANCE = 1e-6  # Ardour keeps single-precision copies of the values


def install(run, dist):
    """Ardour finds a VST3 only through the cache that its scanner writes."""
    bundle = os.path.join(run.home, ".vst3", "virela.vst3")
    shutil.copytree(os.path.join(dist, "virela.vst3"), bundle)
    # The cache records whole seconds, and a module newer than its cache is taken as changed and left out.
    old = time.time() - 3600
    for folder, _, files in os.walk(bundle):
        for name in files:
            os.utime(os.path.join(folder, name), (old, old))
    scanner = "/usr/lib/ardour7/ardour-vst3-scanner"
    out = run.command([scanner, "-f", bundle], {"LD_LIBRARY_PATH": "/usr/lib/ardour7"})
    if "Found Plugin: Virela" not in out:
        sys.exit(f"ardour: the scanner did not find the instrument:\n{out}")


def step(run, name, edits=None):
    """Runs one step of ardour-session.lua; returns the values it showed and the log of the session's changes."""
    log = run.path("modified.log")
    if os.path.exists(log):
        os.remove(log)
    out = run.command(["ardour7-lua", os.path.join(hosts.HERE, "ardour-session.lua")], {
        "VIRELA_STEP": name,
        "VIRELA_SESSION": run.path("session"),
        "VIRELA_EDITS": ",".join(f"{port}={value}" for port, value in (edits or {}).items()),
        "VIRELA_DIRTY_LOG": log,
        "LD_PRELOAD": run.dirty_log,
    })
    values = {}
    for line in out.splitlines():
        if line.startswith("value "):
            _, port, value = line.split()
            values[int(port)] = float(value)
    if not values:
        sys.exit(f"ardour: step {name} showed no values:\n{out[-3000:]}")
    milestones = open(log).read().split() if os.path.exists(log) else []
    return values, milestones


def between(milestones, first, last):
    return milestones[milestones.index(first) + 1:milestones.index(last)]


def differences(values, expected):
    return [f"port {port}: {values.get(port)} for {value}" for port, value in expected.items()
            if values.get(port) is None or abs(values[port] - value) > TOLERANCE]


def main(dist):
    with hosts.Run("ardour") as run:
        install(run, dist)
        run.dirty_log = run.preload("SessionDirtyLog.c", "-ldl")

        saved, _ = step(run, "create", EDITS)
        run.check(not differences(saved, EDITS), "the edits reach the instrument", differences(saved, EDITS))

        values, milestones = step(run, "reopen", HOST_EDIT)
        run.check(not differences(values, saved), "a reopened session shows every value it saved",
                  "; ".join(differences(values, saved)[:8]))
        after_load = between(milestones, "opened", "settled")
        run.check(not after_load, "a reopened session is not marked modified", f"{len(after_load)} times")
        run.check(between(milestones, "settled", "edited"), "a change made by the host marks the session modified")

        for number, edits in enumerate(QUICK_TRIES, 1):
            step(run, "quick", edits)
            values, _ = step(run, "read")
            run.check(not differences(values, edits), f"a value set from the host and saved at once comes back, "
                      f"try {number}", "; ".join(differences(values, edits)))
        run.finish()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "dist/linux")
