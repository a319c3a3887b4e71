"""What the host runs share: a scratch home, bounded commands, preloaded stand-ins and the tally of checks."""

import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

HERE = os.path.dirname(os.path.abspath(__file__))
COMMAND_SECONDS = 120  # no single host command may take longer
SHOT_SIZE = (1280, 800)  # the part of the screen that the windows use
PAGE_SECONDS = 60  # for the editor's page to come up, which a first start in a fresh home makes slow
PAGE_CORNER, PAGE_COLOURS = (400, 120), 50  # a part of the editor that the page fills with its controls


class Run:
    """One host run: a scratch home that is removed at the end, and the checks that failed."""

    def __init__(self, host):
        self.host = host
        self.folder = tempfile.mkdtemp(prefix=f"virela-{host}-")
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_RUNTIME_DIR=os.path.join(self.folder, "runtime"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.failures = []
        self.shots = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def command(self, args, extra_env=None, seconds=COMMAND_SECONDS):
        """Runs a command to its end and returns its output; a failure or a hang ends the run."""
        env = dict(self.env, **(extra_env or {}))
        try:
            done = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  errors="replace", timeout=seconds)
        except subprocess.TimeoutExpired:
            sys.exit(f"{self.host}: {' '.join(args)} did not end within {seconds} s")
        if done.returncode != 0:
            sys.exit(f"{self.host}: {' '.join(args)} failed ({done.returncode}):\n{done.stdout[-3000:]}")
        return done.stdout

    def preload(self, source, *libraries):
        """Compiles a stand-in from this folder into a library for LD_PRELOAD."""
        library = self.path(os.path.splitext(source)[0] + ".so")
        self.command(["cc", "-shared", "-fPIC", "-O1", "-o", library, os.path.join(HERE, source), *libraries])
        return library

    def check(self, holds, what, detail=""):
        print(f"{self.host}: {'ok  ' if holds else 'FAIL'} {what}" + (f" ({detail})" if detail and not holds else ""),
              flush=True)
        if not holds:
            self.failures.append(what)
            if self.shots:
                self.shots[1].shoot(os.path.join(self.shots[0], f"{self.host}-{len(self.failures)}.png"))
        return holds

    def keep_shots(self, screen):
        """With VIRELA_HOST_SHOTS naming a folder, keeps a picture of the screen there at each failed check."""
        folder = os.environ.get("VIRELA_HOST_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            self.shots = (folder, screen)

    def finish(self):
        if self.failures:
            sys.exit(f"{self.host}: {len(self.failures)} check(s) failed")
        print(f"{self.host}: all checks hold", flush=True)


def wait_for(condition, seconds, step=0.1):
    """Polls until the condition holds or the time is up; returns its last result."""
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(step)


class Screen:
    """Looks at the X display, and asks windows to close as a window manager would; Xvfb has none."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.lib.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")

    @staticmethod
    def page_drawn(editor):
        """Waits for the instrument's page in its editor window, which is one colour until the page has drawn."""
        x, y = window_corner(editor)
        width, height = PAGE_CORNER
        box = (x, y, x + width, y + height)

        def drawn():
            return len(ImageGrab.grab(box).getcolors(width * height)) > PAGE_COLOURS

        return wait_for(drawn, PAGE_SECONDS, 0.5)

    @staticmethod
    def shoot(path):
        """Keeps a picture of the screen, for a look at what a failed check saw."""
        ImageGrab.grab((0, 0, *SHOT_SIZE)).save(path)

    def close(self, window):
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("padding", ctypes.c_long * 12)]

        client_message = 33
        event = ClientMessage(type=client_message, window=window, format=32,
                              message_type=self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0))
        event.data[0] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XFlush(self.display)


def xdotool(*args):
    done = subprocess.run(["xdotool", *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          timeout=30)
    return done.stdout.split("\n") if done.returncode == 0 else []


def windows(title):
    return [int(window) for window in xdotool("search", "--onlyvisible", "--name", title) if window]


def window_title(window):
    return "".join(xdotool("getwindowname", window)).strip()


def start_host(args, env, title, seconds, failure):
    """Starts a host and waits for its main window; a host that shows none within the time ends the run."""
    process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = wait_for(lambda: windows(title), seconds)
    if not found:
        process.kill()
        process.wait()
        sys.exit(failure)
    return process, found[0]


def window_corner(window):
    shell = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window) if "=" in line)
    return int(shell["X"]), int(shell["Y"])


def click(window, place, button=1, repeat=1):
    """Clicks at a place measured from a window's corner."""
    x, y = window_corner(window)
    xdotool("mousemove", x + place[0], y + place[1], "click", "--repeat", repeat, "--delay", 80, button)
