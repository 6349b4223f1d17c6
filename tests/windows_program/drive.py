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
import base64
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
    def prepare_program(self, values, env=None):
        folder = self.work / "program"
        folder.mkdir()
        shutil.copy(self.o.program, folder / "zorvane.exe")
        shutil.copy(self.o.runtime, folder / "WebView2Loader.dll")
        template = string.Template((HERE / "pages" / f"{self.o.case}.page").read_text())
        self.script = self.work / "page.script"
        self.table = CommandTable(getattr(self, "values", values))
        self.script.write_text(self.table.expand(template.substitute(values)))
        self.log = self.work / "runtime.log"
        self.program_env = dict(self.env, ZORVANE_TEST_RUNTIME_SCRIPT=windows_path(self.script),
                                ZORVANE_TEST_RUNTIME_LOG=windows_path(self.log), **(env or {}))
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
    # Each view the program makes adds the filter again (a new one after a browser failure).
    filters = [r["uri"] for r in run.records("filter-added")]
    run.check(filters and set(filters) == {"zorvane://localhost/*"}, f"the request filters are {filters}")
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


# --- the table of commands (tests/data/commands/command_table.json) --------

TABLE_FILE = ROOT / "tests/data/commands/command_table.json"
TABLE_EVENTS = ("window-mode", "tessal-open", "navigate", "tray-check-update", "zorvane-notification")


def matches(actual, pattern):
    """The runtime's pattern: objects by their keys, arrays by items found anywhere, "~text" inside a text."""
    if isinstance(pattern, dict):
        return isinstance(actual, dict) and all(k in actual and matches(actual[k], v) for k, v in pattern.items())
    if isinstance(pattern, list):
        return isinstance(actual, list) and all(any(matches(item, p) for item in actual) for p in pattern)
    if isinstance(pattern, str) and pattern.startswith("~"):
        return isinstance(actual, str) and pattern[1:] in actual
    return actual == pattern


def filled(value, values):
    """The table's ${name} values put in: a text that is one name takes its value whole."""
    if isinstance(value, dict):
        return {k: filled(v, values) for k, v in value.items()}
    if isinstance(value, list):
        return [filled(v, values) for v in value]
    if isinstance(value, str):
        whole = value[2:-1] if value.startswith("${") and value.endswith("}") else None
        if whole in values and not isinstance(values[whole], str):
            return values[whole]
        return string.Template(value).safe_substitute({k: v for k, v in values.items() if isinstance(v, str)})
    return value


class CommandTable:
    """The shared cases as page steps: each call answered with "reply any" and judged here, so that one
    run reports every answer that is wrong; a case's desktop check waits on marks of the page."""

    def __init__(self, values):
        self.values = values
        self.table = json.loads(TABLE_FILE.read_text())
        self.cases = []   # (case, the line of its reply)
        self.tray = []

    @staticmethod
    def for_windows(case):
        case = dict(case)
        own = case.pop("windows", {})
        case.pop("linux", None)
        if "error" in own or "ok" in own or "equals" in own:
            for key in ("ok", "error", "equals"):
                case.pop(key, None)
        case.update(own)
        return case

    def expand(self, text):
        lines = []
        for line in text.splitlines():
            verb, _, rest = line.strip().partition(" ")
            if verb == "table":
                lines += [f"listen {event}" for event in TABLE_EVENTS]
                for index, case in enumerate(self.table["pages"][rest]):
                    case = filled(self.for_windows(case), self.values)
                    name = f"{rest}-{index}"
                    if case.get("check") in CHECKS_BEFORE:
                        lines += [f"mark before-{name}", f"await before-{name}"]
                    lines.append(f"call {case['command']} {json.dumps(case.get('args', {}))}")
                    lines.append("reply any")
                    self.cases.append((case, len(lines)))
                    for event, pattern in case.get("events", []):
                        lines.append(f"event {event}" + ("" if pattern is None else f" {json.dumps(pattern)}"))
                    if case.get("check"):
                        lines += [f"mark after-{name}", f"await after-{name}"]
                    case["name"] = name
            elif verb == "tray":
                for item in self.table["tray"]:
                    lines += ["forget", f"mark tray-{item['item']}", f"await tray-{item['item']}"]
                    for event, pattern in item["events"]:
                        lines.append(f"event {event}" + ("" if pattern is None else f" {json.dumps(pattern)}"))
                    self.tray.append(item["item"])
            else:
                lines.append(line)
        return "\n".join(lines) + "\n"

    def judge(self, run):
        """Every answer against its case; the failures, each with the answer it got."""
        answers = {r["line"]: r for r in run.records("step")}
        for case, line in self.cases:
            step = answers.get(line)
            label = f"{case['command']} {json.dumps(case.get('args', {}))[:120]}"
            if step is None:
                run.failures.append(f"{label}: no answer (the page script ended before it)")
                continue
            if not step.get("ok"):
                run.failures.append(f"{label}: {step.get('detail')}")
                continue
            answer = json.loads(step["detail"])
            payload = answer.get("payload")
            if "error" in case:
                good = answer["ok"] is False and isinstance(payload, str) and case["error"] in payload
            elif "equals" in case:
                good = answer["ok"] is True and payload == case["equals"]
            else:
                good = answer["ok"] is True and matches(payload, case.get("ok"))
            if not good:
                wanted = {k: case[k] for k in ("ok", "error", "equals") if k in case}
                run.failures.append(f"{label}: answered {json.dumps(answer)[:600]}, wanted {json.dumps(wanted)}")


def command_table(run, pid, notepad):
    """The page's table of commands, with the desktop's side of each case that has one."""
    table = run.table
    pending = [(f"before-{c['name']}", CHECKS_BEFORE[c["check"]]) for c, _ in table.cases if c.get("check") in CHECKS_BEFORE]
    pending += [(f"after-{c['name']}", CHECKS[c["check"]]) for c, _ in table.cases if c.get("check")]
    pending += [(f"tray-{item}", lambda run, pid, item=item: tray_choice(run, pid, item)) for item in table.tray]
    # In the page's own order: marks are recorded as the page reaches them.
    done = set()
    try:
        while len(done) < len(pending):
            def next_mark():
                if any(r.get("ok") is False for r in run.records("script")):
                    raise Stop("the page script failed")
                for r in run.records("mark"):
                    if r["name"] not in done and any(r["name"] == name for name, _ in pending):
                        return r["name"]
                if run.records("script"):
                    raise Stop("the page script ended")
                return None
            name = run.wait_for("the page's next mark", 120, next_mark)
            check = dict(pending)[name]
            try:
                check(run, pid)
            except Stop as stop:
                run.failures.append(f"{name}: {stop}")
            done.add(name)
            run.tell_page(name)
        run.wait_for("end of the page script", 60, lambda: run.records("script"))
    except Stop as stop:
        failed = [r for r in run.records("step") if not r.get("ok")]
        run.failures.append(f"{stop}: {json.dumps(failed[-1]) if failed else ''}")
    table.judge(run)
    if not run.failures or run.program.poll() is None:
        run.quit_from_tray(pid)


def tray_choice(run, pid, item):
    code, _ = run.probe("menu", pid, item)
    run.check(code == 0, f"the tray took no {item}")


def window_state(run, hwnd):
    _, text = run.desktop("state", hwnd)
    exists, iconic, visible, left, top, right, bottom = map(int, text.split())
    return {"exists": exists, "iconic": iconic, "visible": visible, "rect": (left, top, right, bottom)}


def top_windows(run):
    _, text = run.desktop("windows")
    rows = []
    for line in text.splitlines():
        head, _, title = line.partition("\t")
        parts = head.split(" ", 2)
        if len(parts) == 3:
            rows.append({"hwnd": parts[0], "pid": parts[1], "class": parts[2], "title": title})
    return rows


def new_window(run, what, holds, seconds=30):
    before = {w["hwnd"] for w in run.seen_windows}
    try:
        found = run.wait_for(what, seconds, lambda: [w for w in top_windows(run) if w["hwnd"] not in before and holds(w)])
    except Stop:
        raise Stop(f"no {what}; the windows are {[(w['class'], w['title']) for w in top_windows(run)]}")
    run.seen_windows = top_windows(run)
    return found[0]


def notepad_in_front(run, pid):
    _, foreground = run.desktop("foreground")
    run.check(foreground.split()[:1] == [run.values["notepad"]],
              f"after activate_window the foreground window is {foreground.strip()}, not Notepad's")


def notepad_minimised(run, pid):
    state = run.wait_for("Notepad minimised", 10, lambda: (lambda s: s if s["iconic"] else None)(
        window_state(run, run.values["notepad"])))
    run.check(state["exists"], "Notepad's window is gone")


def notepad_on_monitor(run, pid):
    state = run.wait_for("Notepad restored", 10, lambda: (lambda s: s if not s["iconic"] else None)(
        window_state(run, run.values["notepad"])))
    left, top, right, bottom = state["rect"]
    # Centred across the one monitor's work area (Wine's virtual desktop, 1920 by 1080, no task bar)
    # and wholly on it; Wine places it a few pixels above the vertical centre.
    run.check(state["visible"] and abs(left + right - 1920) <= 2 and top >= 0 and bottom <= 1080,
              f"Notepad is not centred on the first monitor: {state}")


def notepad_closed(run, pid):
    run.wait_for("Notepad's window closed", 15, lambda: not window_state(run, run.values["notepad"])["exists"])


def tessal_shown(run, pid):
    code, _ = run.probe("shown", 10, pid)
    run.check(code == 0, "the Tessal was not shown on a monitor in orbit mode")


def settings_path(run):
    return profile_folder(run) / "AppData/Roaming/Halvorn/Zorvane/config/settings.json"


def settings_looked_at(run, pid):
    run.settings_before = settings_path(run).stat()


def settings_replaced(run, pid):
    path = settings_path(run)
    saved = json.loads(path.read_text())
    run.check(saved.get("soundVolume") == 0.5, f"the settings file does not hold the saved volume: {saved}")
    # Replaced by a rename over it: a new file, and no temporary one left beside it.
    run.check(path.stat().st_ino != run.settings_before.st_ino, "the settings file was rewritten in place")
    left = [p.name for p in path.parent.iterdir() if p.name != "settings.json" and "tmp" in p.name.lower()]
    run.check(not left, f"files left beside the settings: {left}")


def settings_exported(run, pid):
    path = run.work / "exported settings.json"
    run.check(path.exists() and json.loads(path.read_text()).get("soundVolume") == 0.5,
              f"the exported settings are not the saved ones: {path.read_text()[:200] if path.exists() else 'none'}")


def diagnostics_exported(run, pid):
    path = run.work / "visibility.json"
    try:
        json.loads(path.read_text())
    except (OSError, ValueError) as error:
        run.failures.append(f"the exported diagnostics are not JSON: {error}")


def explorer_opened(run, pid):
    run.explorer = new_window(run, "Explorer window of the opened folder", lambda w: "opened folder" in w["title"])


def explorer_revealed(run, pid):
    new_window(run, "Explorer window of the revealed folder",
               lambda w: w["class"] == run.explorer["class"] and "revealed folder" in w["title"])


def application_opened(run, pid):
    new_window(run, "window of the application opened", lambda w: w["pid"] != str(pid))


def workspace_opened(run, pid):
    new_window(run, "Notepad window of the workspace", lambda w: "workspace note" in w["title"])


def registry_value(run, key, name):
    code, text = run.wine("reg", "query", key, "/v", name)
    return text if code == 0 else None


def wallpaper_set(run, pid):
    value = registry_value(run, r"HKCU\Control Panel\Desktop", "Wallpaper")
    run.check(value and "picture.bmp" in value, f"the desktop's Wallpaper value is {value}")


RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


def run_value_written(run, pid):
    value = registry_value(run, RUN_KEY, "Zorvane")
    run.check(value and "zorvane.exe" in value.lower() and "--hidden" in value, f"the Run value is {value}")


def run_value_removed(run, pid):
    value = registry_value(run, RUN_KEY, "Zorvane")
    run.check(value is None, f"the Run value is still there: {value}")


def hold_ctrl_alt_j(run, pid):
    run.held_flag = run.work / "release-ctrl-alt-j"
    holder = run.holder = run.start(run.o.desktop, "hold", 3, 0x4A, windows_path(run.held_flag), name="holder")

    def held():
        if holder.poll() is not None:
            raise Stop(f"the other process could not hold the key: it ended with {holder.returncode}")
        return "held" in (run.work / "holder.out").read_text()
    run.wait_for("the other process's hot key", 30, held)


def release_ctrl_alt_j(run, pid):
    run.held_flag.touch()
    try:
        run.holder.wait(20)
    except subprocess.TimeoutExpired:
        raise Stop("the other process did not let the hot key go")


def feed_asked(run, pid):
    requests = [json.loads(line) for line in Path(run.values["feed_log"]).read_text().splitlines() if line]
    run.check(any(r["path"].endswith("latest.json") and r.get("user_agent", "").startswith("Zorvane/")
                  for r in requests), f"the feed server saw {requests}")


CHECKS_BEFORE = {"another_holds_ctrl_alt_j": hold_ctrl_alt_j}
CHECKS = {
    "notepad_in_front": notepad_in_front, "notepad_minimised": notepad_minimised,
    "notepad_on_monitor": notepad_on_monitor, "notepad_closed": notepad_closed, "tessal_shown": tessal_shown,
    "settings_looked_at": settings_looked_at, "settings_replaced": settings_replaced,
    "settings_exported": settings_exported, "diagnostics_exported": diagnostics_exported,
    "explorer_opened": explorer_opened, "explorer_revealed": explorer_revealed,
    "application_opened": application_opened, "workspace_opened": workspace_opened,
    "wallpaper_set": wallpaper_set, "run_value_written": run_value_written, "run_value_removed": run_value_removed,
    "another_holds_ctrl_alt_j": release_ctrl_alt_j, "feed_asked": feed_asked,
}


def prepare_table(run):
    """What the table's cases name: files and folders of the test's choosing, the Start menu's and the
    desktop's items, a picture, and a local https feed (as localhost: Wine's WinHTTP matches no address)."""
    profile = profile_folder(run)
    programs = profile / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
    programs.mkdir(parents=True, exist_ok=True)
    system32 = Path(run.env["WINEPREFIX"]) / "drive_c/windows/system32"
    shutil.copy(system32 / "winver.exe", programs / "Start Tool.exe")
    desktop = profile / "Desktop"
    desktop.mkdir(exist_ok=True)
    (desktop / "Desk Note - Shortcut.url").write_text("[InternetShortcut]\r\nURL=file:///C:/windows/\r\n")
    (run.work / "opened folder").mkdir()
    (run.work / "revealed folder").mkdir()
    (run.work / "workspace note.txt").write_text("a workspace's note\r\n")
    imported = json.loads((ROOT / "tests/data/settings/default_settings.json").read_text())
    imported["soundVolume"] = 0.7
    (run.work / "to import.json").write_text(json.dumps(imported))
    # A 2 by 2 bitmap, 24 bits a pixel.
    pixels = b"\x00\x00\xff\x00\xff\x00\x00\x00" * 2
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + (2).to_bytes(4, "little") + (2).to_bytes(4, "little") + \
        (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24)
    (run.work / "picture.bmp").write_bytes(header + info + pixels)
    values = {"work": windows_path(run.work), "start_tool": windows_path(programs / "Start Tool.exe").replace(
        "Z:" + str(Path(run.env["WINEPREFIX"]).resolve() / "drive_c").replace("/", "\\"), "C:"),
        "notepad_exe": "C:\\windows\\notepad.exe"}
    # The feed: a release newer than the program's own.
    https = run.work / "https"
    servers = {"servers": {"feed": {"cert": "server", "routes": {
        "/releases/latest/download/latest.json": {"body": json.dumps({
            "version": "0.4.3", "notes": "Loopback release",
            "platforms": {"windows-x86_64": {"url": "https://localhost:9/package.exe", "signature": "c2lnbmF0dXJl"}}})}}}}}
    (run.work / "servers.json").write_text(json.dumps(servers))
    subprocess.run([sys.executable, str(ROOT / "tests/support/https_fixture.py"), "start", str(https),
                    str(run.work / "servers.json")], check=True, capture_output=True)
    run.https = https
    started = json.loads((https / "servers.json").read_text())
    values["feed_log"] = started["feed"]["log"]
    key = run.work / "key"
    key.mkdir()
    subprocess.run(["minisign", "-G", "-W", "-q", "-p", str(key / "key.pub"), "-s", str(key / "key.sec")], check=True)
    env = {"ZORVANE_TEST_UPDATE_BASE": started["feed"]["base"] + "/",
           "ZORVANE_TEST_UPDATE_PUBKEY": base64.b64encode((key / "key.pub").read_bytes()).decode(),
           "ZORVANE_TEST_UPDATE_AUTHORITY": windows_path(started["ca"])}
    return values, env


CASES = {
    "page_and_commands": page_and_commands,
    "shortcut_second_start_and_quit": shortcut_second_start_and_quit,
    "render_process_failure": render_process_failure,
    "browser_process_failure": browser_process_failure,
    "command_table_windows": command_table,
    "command_table_files": command_table,
    "command_table_system": command_table,
}
PREPARE = {"command_table_files": prepare_table, "command_table_system": prepare_table}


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
        values = {"notepad": notepad, "saved_settings": json.dumps(defaults)}
        extra_env = {}
        if options.case in PREPARE:
            more, extra_env = PREPARE[options.case](run)
            values.update(more)
        # The table's cases take the settings as a value, not as page text.
        run.values = dict(values, saved_settings=defaults)
        run.seen_windows = top_windows(run)
        program = run.prepare_program(values, extra_env)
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
        if getattr(run, "https", None):
            subprocess.call([sys.executable, str(ROOT / "tests/support/https_fixture.py"), "stop", str(run.https)])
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
