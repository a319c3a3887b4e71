"""What the host runs share: a scratch home, bounded commands, preloaded stand-ins and the tally of checks."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
COMMAND_SECONDS = 120  # no single host command may take longer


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
        self.on_failure = None  # called with the failure's number, to keep what may explain it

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
            if self.on_failure:
                self.on_failure(len(self.failures))
        return holds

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
