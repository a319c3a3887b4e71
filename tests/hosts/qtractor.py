"""Drives Qtractor on JACK's dummy driver, with the CLAP of a Linux build, on the X display that DISPLAY names.

Usage: qtractor.py DIST, where DIST holds virela.clap and virela-view. Checks that a project with an edit made in the
editor, saved, closed and reopened, comes back unmodified, also with the editor opened and closed, and that a value set
from the host's own control and saved at once comes back. The kernel here has no ALSA sequencer, so Qtractor runs with
SequencerStandIn preloaded. Qtractor is steered with xdotool at places of its window that hold for this set-up.
"""

import base64
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

import hosts

PROJECT = "project"
EDITOR_TITLE = "Virela - Track 1"  # Qtractor's frame for the instrument's editor and for its own control form
START_SECONDS = 20
SETTLE_SECONDS = 3  # for the instrument's and the host's work after a load, an open or a close
CONFIG = """[AutoSave]
Enabled=false
"""

# Places in Qtractor's main window, measured from its corner, and in the windows that open from it.
PLUGIN_ITEM = (180, 179)  # the instrument in the track's list of plug-ins
FILE_MENU, EXIT_ITEM = (19, 8), (44, 169)
PROPERTIES_ITEM = (63, 262)  # in the plug-in's menu, from where it was opened
VOICE_MODE_LOW, VOICE_MODE_HIGH = (86, 71), (197, 71)  # the ends of the slider, in the control form
MONO_BUTTON = (80, 99)  # in the editor
DESCRIPTION_BOX, OK_BUTTON = (230, 231), (330, 369)  # in the project's properties

VOICE_MODE = 0  # the parameter's id, and its place among the state's values
POLY, MONO, LEGATO = 0.0, 1.0, 2.0


class Jack:
    """A JACK server of this run's own, on the dummy driver."""

    def __init__(self, run):
        self.name = f"virela-{os.getpid()}"
        run.env["JACK_DEFAULT_SERVER"] = self.name
        self.process = subprocess.Popen(["jackd", "-n", self.name, "-d", "dummy", "-r", "48000", "-p", "256"],
                                        env=run.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = f"/dev/shm/jack-{os.getuid()}/{self.name}/jack_0"
        if not hosts.wait_for(lambda: os.path.exists(socket), START_SECONDS):
            self.stop()
            sys.exit("qtractor: JACK did not start")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Qtractor:
    """One Qtractor process with the project open."""

    def __init__(self, run, screen, project):
        self.run, self.screen, self.project = run, screen, project
        self.process, self.main = hosts.start_host(["qtractor", project], dict(run.env, LD_PRELOAD=run.sequencer),
                                                   f"{PROJECT}.qtr", START_SECONDS, "qtractor: the project did not open")
        time.sleep(SETTLE_SECONDS)

    def title(self):
        return hosts.window_title(self.main)

    def modified(self):
        return "[modified]" in self.title()

    def click(self, place, button=1, repeat=1, window=None):
        hosts.click(window or self.main, place, button, repeat)

    def open_editor(self):
        self.click(PLUGIN_ITEM, repeat=2)
        # The editor embeds the instrument's own window, named as the instrument is; the control form has none.
        if not hosts.wait_for(lambda: hosts.windows("^Virela$"), START_SECONDS):
            return None
        editor = hosts.windows(EDITOR_TITLE)[0]
        hosts.xdotool("windowraise", editor)  # nothing else raises it without a window manager
        if not self.screen.page_drawn(editor):
            return None
        time.sleep(SETTLE_SECONDS)
        return editor

    def close(self, window):
        self.screen.close(window)
        hosts.wait_for(lambda: window not in hosts.windows(EDITOR_TITLE), START_SECONDS)
        time.sleep(SETTLE_SECONDS)

    def open_control_form(self):
        self.click(PLUGIN_ITEM, button=3)
        time.sleep(1)
        self.click((PLUGIN_ITEM[0] + PROPERTIES_ITEM[0], PLUGIN_ITEM[1] + PROPERTIES_ITEM[1]))
        found = hosts.wait_for(lambda: hosts.windows(EDITOR_TITLE), START_SECONDS)
        return found[0] if found else None

    def touch(self):
        """Changes the project's description, so that the host lets it be saved again without the instrument."""
        hosts.xdotool("windowfocus", "--sync", self.main, "key", "F2")
        found = hosts.wait_for(lambda: hosts.windows("^Session"), START_SECONDS)
        if found:
            self.click(DESCRIPTION_BOX, window=found[0])
            hosts.xdotool("type", "saved again")
            self.click(OK_BUTTON, window=found[0])
        return hosts.wait_for(self.modified, 5)

    def save(self, *keys_first):
        """Saves with the host's shortcut, right after the keys given; returns the saved project's text."""
        before = os.stat(self.project).st_mtime_ns
        keys = ["key", *keys_first] if keys_first else []
        hosts.xdotool(*keys, "windowfocus", "--sync", self.main, "key", "ctrl+s")
        if not hosts.wait_for(lambda: os.stat(self.project).st_mtime_ns != before and not self.modified(), 10):
            return None
        time.sleep(0.5)  # the file is written whole before the title changes, but be sure
        return open(self.project).read()

    def stop(self):
        """Leaves through the File menu, as a user would, and ends the process if that is refused."""
        if self.process.poll() is None and not self.modified():
            hosts.xdotool("windowraise", self.main)
            self.click(FILE_MENU)
            time.sleep(0.7)
            self.click(EXIT_ITEM)
        try:
            self.process.wait(10 if not self.modified() else 0.1)
        except subprocess.TimeoutExpired:
            self.process.send_signal(signal.SIGKILL)  # it asks whether to save, and ignores SIGTERM while it does
            self.process.wait()


def saved_values(text):
    """The parameters of a saved project: Qtractor's own copy, and the plain values in the instrument's state."""
    params = {int(index): float(value) for index, value in
              re.findall(r'<param name="[^"]*" index="(\d+)">([^<]*)</param>', text)}
    params.update({int(index): float(value) for index, value in
                   re.findall(r'<param index="(\d+)" name="[^"]*">([^<]*)</param>', text)})
    state = re.search(r'<config key="state">(.*?)</config>', text, re.S)
    if not state:
        return params, None
    packed = base64.b64decode("".join(state.group(1).split()))
    blob = zlib.decompress(packed[4:])  # Qt's compression: the length, high byte first, then a zlib stream
    magic, version, count = struct.unpack_from("<4sII", blob)
    if magic != b"VRLX":
        return params, None
    return params, list(struct.unpack_from(f"<{count}d", blob, 12))


def main(dist):
    with hosts.Run("qtractor") as run:
        plugin_folder = os.path.join(run.home, ".clap", "Virela")
        os.makedirs(plugin_folder)
        for name in ("virela.clap", "virela-view"):
            shutil.copy2(os.path.join(dist, name), plugin_folder)
        config = os.path.join(run.home, ".config", "rncbc.org")
        os.makedirs(config)
        with open(os.path.join(config, "Qtractor.conf"), "w") as file:
            file.write(CONFIG)
        run.sequencer = run.preload("SequencerStandIn.c")
        project_folder = run.path(PROJECT)
        os.makedirs(project_folder)
        project = os.path.join(project_folder, f"{PROJECT}.qtr")
        with open(os.path.join(hosts.HERE, "qtractor-project.qtr")) as template, open(project, "w") as file:
            file.write(template.read().replace("@FOLDER@", project_folder)
                       .replace("@PLUGIN@", os.path.join(plugin_folder, "virela.clap")))

        screen = hosts.Screen()
        run.keep_shots(screen)
        jack = Jack(run)
        try:
            edited = edit_in_editor(run, screen, project)
            if edited:
                reopen(run, screen, project, edited)
            for number, (key, mode) in enumerate([("End", LEGATO), ("Home", POLY), ("End", LEGATO)], 1):
                set_from_host(run, screen, project, number, key, mode)
        finally:
            jack.stop()
        run.finish()


def edit_in_editor(run, screen, project):
    """Makes an edit in the editor, closes it and saves; returns the saved project's text."""
    host = Qtractor(run, screen, project)
    try:
        run.check(not host.modified(), "a new project opens unmodified", host.title())
        editor = host.open_editor()
        if not run.check(editor is not None, "the editor opens"):
            return None
        host.click(MONO_BUTTON, window=editor)
        run.check(hosts.wait_for(host.modified, 5), "an edit in the editor marks the project modified")
        host.close(editor)
        text = host.save()
        if not run.check(text is not None, "the project saves"):
            return None
        params, state = saved_values(text)
        run.check(state is not None and state[VOICE_MODE] == MONO and params.get(VOICE_MODE) == 0.5,
                  "the saved project holds the edit", f"state {state and state[VOICE_MODE]}, host {params.get(0)}")
        return text
    finally:
        host.stop()


def reopen(run, screen, project, edited):
    """Reopens the edited project, opens and closes the editor, and saves again to see what came back."""
    host = Qtractor(run, screen, project)
    try:
        run.check(not host.modified(), "a reopened project with an edit is not modified", host.title())
        editor = host.open_editor()
        if run.check(editor is not None, "the editor opens after the reopen"):
            run.check(not host.modified(), "opening the editor leaves the project unmodified", host.title())
            host.close(editor)
            run.check(not host.modified(), "closing the editor leaves the project unmodified", host.title())
        text = host.save() if host.touch() else None
        if not run.check(text is not None, "the reopened project saves again"):
            return
        params, state = saved_values(text)
        old_params, old_state = saved_values(edited)
        changed = [index for index in old_params if params.get(index) != old_params[index]]
        run.check(not changed, "the host's copy of every value comes back", f"ids {changed[:10]}")
        changed = [index for index, value in enumerate(old_state) if state is None or state[index] != value]
        run.check(not changed, "the instrument's state comes back, every value", f"places {changed[:10]}")
    finally:
        host.stop()


def set_from_host(run, screen, project, number, key, mode):
    """Sets Voice Mode with a key in Qtractor's own control form and saves at once; reopens to see what came back."""

    def check(text, what):
        params, state = saved_values(text or "")
        run.check(state is not None and state[VOICE_MODE] == mode and params.get(VOICE_MODE) == mode / 2,
                  f"{what}, try {number}", f"state {state and state[VOICE_MODE]}, host {params.get(VOICE_MODE)}, "
                  f"set {mode}")

    host = Qtractor(run, screen, project)
    try:
        form = host.open_control_form()
        if not run.check(form is not None, f"the host's control form opens, try {number}"):
            return
        # The host saves only a modified project, and the key must be what sets the value: the click at the far end
        # moves the slider away from where the key takes it.
        host.touch()
        host.click(VOICE_MODE_HIGH if mode == POLY else VOICE_MODE_LOW, window=form)
        time.sleep(1)
        check(host.save(key), "a value set from the host and saved at once is saved")
    finally:
        host.stop()
    host = Qtractor(run, screen, project)
    try:
        run.check(not host.modified(), f"the project reopens unmodified, try {number}", host.title())
        check(host.save() if host.touch() else None, "a value set from the host and saved at once comes back")
    finally:
        host.stop()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "dist/linux")
