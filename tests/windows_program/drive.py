#!/usr/bin/env python3
"""zorvane.exe end to end under Wine, on the test runtime.

One case a run: a fresh Wine session (scripts/wine-session.sh) with Notepad
open; a copy of the program in a folder of its own with the test runtime's
WebView2Loader.dll beside it; the program started with the case's page
script (pages/<case>.page, its ${name} values filled in by the driver); then
the case's own steps below, which wait for the page's marks, act on the
desktop (keys, a second start, the tray) and check the runtime's record
(one JSON object a line). A case passes when its page script ends well and
every check holds.

A case needs only a page script: add pages/<case>.page and the case's name
to ZORVANE_PROGRAM_CASES in CMakeLists.txt. A function in CASES adds steps
and checks of the desktop's side.

  drive.py <case> --program zorvane.exe --runtime WebView2Loader.dll
           --probe zorvane_program_probe.exe --desktop zorvane_desktop_probe.exe
           --scripts <scripts folder> --work <work folder>
"""
import argparse
import json
import os
import shutil
import string
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
VK_CONTROL, VK_MENU, VK_SPACE = 0x11, 0x12, 0x20


class Stop(Exception):
    """A failure that leaves nothing further to check."""


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class Run:
    def __init__(self, options):
        self.o = options
        self.work = Path(options.work).resolve()
        self.failures = []
        self.session = self.work / "wine"
        self.env = None
        self.program = None
        self.started = []

    # --- the Wine session -------------------------------------------------
    def start_session(self):
        log = self.work / "session.log"
        with open(log, "w") as out:
            if subprocess.call([f"{self.o.scripts}/wine-session.sh", "start", str(self.session)],
                               stdout=out, stderr=subprocess.STDOUT) != 0:
                raise Stop("the Wine session did not start:\n" + log.read_text())
        listed = subprocess.run(["bash", "-c", f". '{self.session}/env' && env -0"], capture_output=True,
                                check=True).stdout
        self.env = dict(item.split("=", 1) for item in listed.decode().split("\0") if "=" in item)
        self.env["LC_ALL"] = "C.UTF-8"

    def stop_session(self):
        subprocess.call([f"{self.o.scripts}/wine-session.sh", "stop", str(self.session)],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wine(self, *args, timeout=60, env=None):
        done = subprocess.run(["wine", *map(str, args)], env=env or self.env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=timeout)
        return done.returncode, done.stdout.decode(errors="replace").replace("\r", "")

    def start(self, *args, env=None, name="process"):
        out = open(self.work / f"{name}.out", "w")
        err = open(self.work / f"{name}.err", "w")
        process = subprocess.Popen(["wine", *map(str, args)], env=env or self.env, stdout=out, stderr=err,
                                   stdin=subprocess.DEVNULL, cwd=self.work)
        self.started.append(process)
        return process

    def probe(self, *args, timeout=120):
        return self.wine(self.o.probe, *args, timeout=timeout)

    def desktop(self, *args):
        return self.wine(self.o.desktop, *args)

    # --- the program on the runtime ---------------------------------------
    def prepare_program(self, values):
        folder = self.work / "program"
        folder.mkdir()
        shutil.copy(self.o.program, folder / "zorvane.exe")
        shutil.copy(self.o.runtime, folder / "WebView2Loader.dll")
        template = string.Template((HERE / "pages" / f"{self.o.case}.page").read_text())
        self.script = self.work / "page.script"
        self.script.write_text(template.substitute(values))
        self.log = self.work / "runtime.log"
        self.program_env = dict(self.env, ZORVANE_TEST_RUNTIME_SCRIPT=windows_path(self.script),
                                ZORVANE_TEST_RUNTIME_LOG=windows_path(self.log))
        return folder / "zorvane.exe"

    def records(self, event=None):
        if not self.log.exists():
            return []
        out = []
        for line in self.log.read_text(errors="replace").splitlines():
            try:
                record = json.loads(line)
            except json.JSONDecodeError:
                continue
            if event is None or record.get("event") == event:
                out.append(record)
        return out

    def wait_for(self, what, seconds, holds):
        limit = time.time() + seconds
        while True:
            value = holds()
            if value:
                return value
            if self.program is not None and self.program.poll() is not None:
                raise Stop(f"the program ended with {self.program.returncode} while waiting for {what}")
            if time.time() > limit:
                raise Stop(f"no {what} within {seconds} s")
            time.sleep(0.1)

    def wait_mark(self, name, seconds=60):
        def reached():
            if any(r.get("ok") is False for r in self.records("script")):
                raise Stop(f"the page script failed before the mark {name}")
            return any(r.get("name") == name for r in self.records("mark"))
        self.wait_for(f"mark {name} of the page", seconds, reached)

    def tell_page(self, name):
        Path(f"{self.script}.{name}").touch()

    def check(self, holds, text):
        if not holds:
            self.failures.append(text)

    def script_outcome(self, seconds=60):
        found = self.wait_for("end of the page script", seconds, lambda: self.records("script"))
        if not found[-1].get("ok"):
            failed = [r for r in self.records("step") if not r.get("ok")]
            raise Stop("the page script failed: " + json.dumps(failed[-1] if failed else found[-1]))

    def quit_from_tray(self, pid):
        code, _ = self.probe("menu", pid, "quit")
        self.check(code == 0, "the tray took no Quit")
        try:
            self.check(self.program.wait(60) == 0, f"the program ended with {self.program.returncode} after Quit")
        except subprocess.TimeoutExpired:
            self.failures.append("the program did not end within 60 s of Quit")


# --- the cases' own steps and checks ---------------------------------------

def profile_folder(run):
    users = Path(run.env["WINEPREFIX"]) / "drive_c" / "users"
    return next(p for p in users.iterdir() if p.is_dir() and p.name != "Public")


def first(records, **fields):
    return next((r for r in records if all(r.get(k) == v for k, v in fields.items())), None)


def common_checks(run):
    """What every start on the runtime shows: the scheme, the settings, the page and its policy."""
    environment = run.records("environment")
    run.check(environment and {"name": "zorvane", "treatAsSecure": True, "hasAuthorityComponent": True,
                               "allowedOrigins": ["zorvane://localhost"]} in environment[0]["schemes"],
              f"the environment did not register zorvane://localhost: {environment}")
    compared = run.records("versions-compared")
    run.check(compared and compared[0].get("result") == 1, f"the runtime's version was not compared: {compared}")
    controller = run.records("controller")
    run.check(controller and controller[0]["firstFrameBackground"] == "00000000",
              f"the first frame is not transparent: {controller}")
    run.check(first(run.records("background"), color="00000000"), "no transparent DefaultBackgroundColor")
    filters = [r["uri"] for r in run.records("filter-added")]
    run.check(filters == ["zorvane://localhost/*"], f"the request filters are {filters}")
    page = first(run.records("request"), uri="zorvane://localhost/index.html", context="document")
    run.check(page and page.get("status") == 200 and page["headers"].get("Content-Type", "").startswith("text/html")
              and "default-src" in page["headers"].get("Content-Security-Policy", ""),
              f"the entry page was not served with its policy: {page}")
    files = [r for r in run.records("request") if r["context"] in ("script", "stylesheet")]
    run.check(files and all(r.get("status") == 200 for r in files),
              f"the files the page names were not all served: {[(r['uri'], r.get('status')) for r in files]}")
    document = run.records("document")
    run.check(document and document[0]["bridge"], "the page bridge was not added before the first document")
    if document:
        settings = document[0]["settings"]
        off = ["AreDefaultContextMenusEnabled", "AreDevToolsEnabled", "IsStatusBarEnabled", "IsZoomControlEnabled",
               "AreBrowserAcceleratorKeysEnabled"]
        run.check(all(settings[name] is False for name in off) and settings["IsWebMessageEnabled"],
                  f"the view's settings at its first page: {settings}")
    bounds = run.records("bounds")
    run.check(bounds and bounds[-1]["right"] > bounds[-1]["left"] and bounds[-1]["bottom"] > bounds[-1]["top"],
              f"the view was given no area: {bounds[-1:]}")
    run.check(first(run.records("visible"), value=True), "the view was never made visible")


def page_and_commands(run, pid, notepad):
    run.wait_mark("settings-read")
    settings = profile_folder(run) / "AppData/Roaming/Halvorn/Zorvane/config/settings.json"
    before = settings.stat()
    run.tell_page("settings-file-looked-at")
    run.wait_mark("settings-saved")
    after = settings.stat()
    saved = json.loads(settings.read_text())
    run.check(saved.get("soundVolume") == 0.5, f"the settings file does not hold the saved volume: {saved}")
    # Replaced by a rename over it: a new file, and no temporary one left beside it.
    run.check(after.st_ino != before.st_ino, "the settings file was rewritten in place, not replaced")
    left = sorted(p.name for p in settings.parent.iterdir() if p.name != "settings.json")
    run.check(not [name for name in left if "tmp" in name.lower()], f"files left beside the settings: {left}")
    run.wait_mark("activated")
    _, foreground = run.desktop("foreground")
    run.check(foreground.split()[:1] == [notepad],
              f"after activate_window the foreground window is {foreground.strip()}, not Notepad's {notepad}")
    run.tell_page("foreground-looked-at")
    run.script_outcome()
    code, shown = run.probe("shown", 10, pid)
    run.check(code == 0, "the Tessal was not shown on a monitor in orbit mode")
    refused = {(r["uri"], r["cancelled"]) for r in run.records("navigation-starting")}
    run.check(("https://example.com/", True) in refused and ("zorvane://elsewhere/index.html", True) in refused,
              f"navigations away were not cancelled: {refused}")
    run.check(first(run.records("focus"), reason="programmatic"), "the view was never given the focus")
    run.quit_from_tray(pid)


def shortcut_second_start_and_quit(run, pid, notepad):
    run.wait_mark("hidden-for-shortcut")
    run.desktop("keys", VK_CONTROL, VK_MENU, VK_SPACE)
    run.tell_page("shortcut-pressed")
    run.wait_mark("hidden-for-second-start")
    code, _ = run.wine(run.work / "program" / "zorvane.exe", timeout=90, env=run.program_env)
    run.check(code == 0, f"the second start ended with {code}, not 0")
    run.tell_page("second-start-ended")
    run.script_outcome()
    run.check(len(run.records("controller")) == 1, "the second start made a web view of its own")
    run.quit_from_tray(pid)
    code, _ = run.probe("gone", 20)
    run.check(code == 0, "the tray is still there after Quit")


def render_process_failure(run, pid, notepad):
    run.wait_mark("first-page")
    _, window_before = run.desktop("window", "ZorvaneWindow", 10)
    run.script_outcome(90)
    _, window_after = run.desktop("window", "ZorvaneWindow", 10)
    run.check(window_before.split()[:1] == window_after.split()[:1],
              f"the window was not kept: {window_before.strip()} then {window_after.strip()}")
    code, tray_pid = run.probe("tray", 5)
    run.check(code == 0 and tray_pid.strip() == str(pid), "the tray was not kept")
    records = run.records()
    hung = next(i for i, r in enumerate(records) if r.get("event") == "process-failed")
    ended = next(i for i, r in enumerate(records) if r.get("event") == "process-failed" and i > hung)
    run.check(not [r for r in records[hung:ended] if r.get("event") in ("reload", "navigate", "controller-closed")],
              "the page was made again after one report that it stopped answering")
    run.check([r["event"] for r in records[ended:] if r.get("event") in ("reload", "controller")] == ["reload"],
              "the ended page's process was not answered by one reload of the same view")
    run.check(len(run.records("page-loaded")) == 2, "the page did not load a second time")
    run.quit_from_tray(pid)


def browser_process_failure(run, pid, notepad):
    run.script_outcome(90)
    records = run.records()
    failed = next(i for i, r in enumerate(records) if r.get("event") == "process-failed")
    exited = next((i for i, r in enumerate(records) if r.get("event") == "browser-process-exited" and i > failed), None)
    again = [i for i, r in enumerate(records) if r.get("event") == "environment" and i > failed]
    # The old environment's folder is free only once its processes are gone.
    run.check(exited is not None and again and again[0] > exited and not records[again[0]]["userDataFolderInUse"],
              "the new environment was not made after the old one's processes had exited")
    code, tray_pid = run.probe("tray", 5)
    run.check(code == 0 and tray_pid.strip() == str(pid), "the tray was not kept")
    run.quit_from_tray(pid)


CASES = {
    "page_and_commands": page_and_commands,
    "shortcut_second_start_and_quit": shortcut_second_start_and_quit,
    "render_process_failure": render_process_failure,
    "browser_process_failure": browser_process_failure,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    for name in ("program", "runtime", "probe", "desktop", "scripts", "work"):
        parser.add_argument(f"--{name}", required=True)
    options = parser.parse_args()
    run = Run(options)
    shutil.rmtree(run.work, ignore_errors=True)
    run.work.mkdir(parents=True)
    started = time.time()
    try:
        run.start_session()
        run.start("notepad.exe", name="notepad")
        code, found = run.desktop("window", "Notepad", 60)
        if code != 0:
            raise Stop("Notepad's window did not come up")
        notepad = found.split()[0]
        defaults = json.loads((ROOT / "tests/data/settings/default_settings.json").read_text())
        defaults["soundVolume"] = 0.5
        program = run.prepare_program({"notepad": notepad, "saved_settings": json.dumps(defaults)})
        run.program = run.start(program, env=run.program_env, name="program")
        code, tray = run.probe("tray", 90)
        if code != 0:
            raise Stop("the program built no tray within 90 s")
        pid = int(tray.split()[0])
        run.wait_for("first page", 60, lambda: run.records("page-loaded"))
        common_checks(run)
        CASES.get(options.case, lambda r, p, n: r.script_outcome())(run, pid, notepad)
    except Stop as stop:
        run.failures.append(str(stop))
    except Exception as error:  # a fault of the driver itself still ends the case
        run.failures.append(f"{type(error).__name__}: {error}")
    finally:
        for process in run.started:
            if process.poll() is None:
                process.kill()
        run.stop_session()
    if run.failures:
        for failure in run.failures:
            print("FAILED:", failure)
        for name in ("program.err", "runtime.log"):
            path = run.work / name
            if path.exists() and path.stat().st_size:
                print(f"--- {name} (last 40 lines)")
                print("\n".join(path.read_text(errors="replace").splitlines()[-40:]))
        return 1
    print(f"{options.case}: passed in {time.time() - started:.0f} s")
    shutil.rmtree(run.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
