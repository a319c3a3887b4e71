"""Drives Ardour 7 on its dummy backend, with the VST3 of a Linux build: headless through ardour7-lua, and with its
window on the X display that DISPLAY names for the instrument's editor.

Usage: ardour.py DIST, where DIST holds virela.vst3. Checks that a session with edits, saved, closed and reopened
shows the same values and is not marked modified, also with the editor opened and closed, and that a value set from
the host and saved at once comes back. Ardour is steered with xdotool at places of its window that hold for this set-up.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

import hosts

# Edits as Ardour's ports and normalised values: Voice Mode to Mono, Fold, Filter A Cutoff, Reverb Mix, LFO 1 Rate.
EDITS = {0: 0.5, 5: 0.4, 7: 0.6, 17: 0.5, 27: 0.75}
HOST_EDIT = {8: 0.7}  # Filter A Resonance, set after the reopen to show that the log sees the host's own changes
QUICK_TRIES = [{0: 1.0, 7: 0.3}, {0: 0.0, 7: 0.7}, {0: 0.5, 7: 0.45}]  # set and saved at once, one try each
TOLERANCE = 1e-6  # Ardour keeps single-precision copies of the values

START_SECONDS = 60
SETTLE_SECONDS = 3  # for the instrument's and the host's work after a load, an open or a close
# Places in Ardour's main window, measured from its corner: the button that shows the mixer, and the instrument in the
# track's strip there.
MIXER_BUTTON, PLUGIN_ITEM = (1325, 72), (330, 187)
POLY_BUTTON = (39, 133)  # in the editor's window, below Ardour's own bar
# The interface starts the dummy backend by itself, and takes the first start in this home for a known one.
CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device=""
          sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input=""
          lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
"""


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


class Interface:
    """Ardour with its window, the session open."""

    def __init__(self, run):
        config = os.path.join(run.home, ".config", "ardour7")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "config"), "w") as file:
            file.write(CONFIG)
        open(os.path.join(config, ".a7"), "w").close()
        self.process, self.main = hosts.start_host(["ardour", "-n", "-a", run.path("session", "project.ardour")],
                                                   run.env, "project - Ardour$", START_SECONDS,
                                                   "ardour: the session did not open in the interface")
        time.sleep(SETTLE_SECONDS)

    def title(self):
        return hosts.window_title(self.main)

    def modified(self):
        return self.title().startswith("*")

    def open_editor(self, screen):
        hosts.click(self.main, MIXER_BUTTON)
        time.sleep(1)
        hosts.click(self.main, PLUGIN_ITEM, repeat=2)
        found = hosts.wait_for(lambda: hosts.windows("^synth: Virela"), START_SECONDS)
        if not found or not screen.page_drawn(found[0]):
            return None
        time.sleep(SETTLE_SECONDS)
        return found[0]

    def close(self, screen, window):
        screen.close(window)
        hosts.wait_for(lambda: window not in hosts.windows("^synth: Virela"), START_SECONDS)
        time.sleep(SETTLE_SECONDS)

    def stop(self):
        """Leaves with the host's shortcut, and ends the process if it asks to save."""
        modified = self.modified()
        if self.process.poll() is None and not modified:
            hosts.xdotool("windowfocus", "--sync", self.main, "key", "ctrl+q")
        try:
            self.process.wait(0.1 if modified else 20)
        except subprocess.TimeoutExpired:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()


def editor_opened(run, screen):
    """Reopens the session in the interface, opens and closes the instrument's editor, and edits in it."""
    host = Interface(run)
    try:
        run.check(not host.modified(), "a session reopened in the interface is not marked modified", host.title())
        editor = host.open_editor(screen)
        if run.check(editor is not None, "the editor opens"):
            run.check(not host.modified(), "opening the editor leaves the session unmodified", host.title())
            host.close(screen, editor)
            run.check(not host.modified(), "closing the editor leaves the session unmodified", host.title())
        # That the title shows a change at all: an edit in the editor, which is left unsaved.
        editor = host.open_editor(screen)
        if run.check(editor is not None, "the editor opens again"):
            hosts.click(editor, POLY_BUTTON)
            run.check(hosts.wait_for(host.modified, 5), "an edit in the editor marks the session modified")
    finally:
        host.stop()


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

        screen = hosts.Screen()
        run.keep_shots(screen)
        editor_opened(run, screen)

        for number, edits in enumerate(QUICK_TRIES, 1):
            step(run, "quick", edits)
            values, _ = step(run, "read")
            run.check(not differences(values, edits), f"a value set from the host and saved at once comes back, "
                      f"try {number}", "; ".join(differences(values, edits)))
        run.finish()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "dist/linux")
