#!/usr/bin/env python3
"""Runs the cross-compiled Windows launcher under Wine against the test engine and checks what it did.

    wine_checks.py --build <mingw build folder> [--skip REASON] [--keep]

All checks share one fresh Wine prefix in a temporary folder and one Xvfb of a known size (the launcher's window must
fit the screen, or Windows shrinks it). Exit code 0 when every check passed, 1 when one failed, 77 when the checks
cannot run here (no Wine, no Xvfb, no cross compiler).
"""
import argparse
import ctypes
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

SKIP = 77
SCREEN = "2560x1600x24"
RUN_TIMEOUT = 90
SERVER_LINGER = 10  # seconds the wine server outlives its last program, should this script be killed

PLUGINS = ["audio_playback", "secure_storage", "realtime_media", "desktop_notifications", "audio_recording",
           "screen_info", "url_launcher", "window_control"]
PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_VISIBLE = 0x10000000
WS_EX_WINDOWEDGE = 0x00000100  # Windows adds it to every overlapped window
WM_SHOWWINDOW = 0x0018
WM_SIZE = 0x0005
UNPAIRED = "bad\ud800half"

# Every kind of argument the Windows command-line rules treat specially, and a deep link with non-ASCII text.
ARGUMENTS = [
    "kestrivel://chat/zo\u00eb?from=\u00dcn\u00efc\u00f8d\u00e9&n=\u65e5\u672c&e=\U0001F600",
    "--flag",
    "two words",
    "",
    'say "hi"',
    "C:\\dir with space\\",
    "\\\\server\\share\\x",
    UNPAIRED,
    "last",
]


def windows_quote(argument):
    """Quotes one argument so that CommandLineToArgvW gives it back unchanged."""
    if argument and not any(c in argument for c in ' \t\n\v"'):
        return argument
    out = '"'
    backslashes = 0
    for c in argument:
        if c == "\\":
            backslashes += 1
            continue
        if c == '"':
            out += "\\" * (2 * backslashes + 1) + '"'
        else:
            out += "\\" * backslashes + c
        backslashes = 0
    return out + "\\" * (2 * backslashes) + '"'


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def expected_utf8(argument):
    try:
        return argument.encode("utf-8")
    except UnicodeEncodeError:
        return b""  # not valid UTF-16: the launcher passes empty text


def free_port():
    """A loopback port nothing listens on, so that a run finds no running copy to hand over to."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class RunningCopy:
    """Listens on the hand-off port as the running application does and keeps what one connection sent."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.server.settimeout(RUN_TIMEOUT)
        self.port = self.server.getsockname()[1]
        self.received = None
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        try:
            connection, _ = self.server.accept()
        except OSError:
            return
        with connection:
            connection.settimeout(10)
            data = b""
            try:
                while chunk := connection.recv(4096):
                    data += chunk
            except OSError:
                pass
            self.received = data

    def close(self):
        self.server.close()
        self.thread.join(timeout=15)


def end_with_parent():
    """Xvfb gets SIGTERM when this script dies, even by a test runner's kill."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, 15)


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Log:
    """The lines a launcher run left in the test engine's log, in order."""

    def __init__(self, text):
        self.lines = text.splitlines()

    def index(self, prefix, start=0):
        for i in range(start, len(self.lines)):
            if self.lines[i].startswith(prefix):
                return i
        return -1

    def find(self, prefix):
        i = self.index(prefix)
        return self.lines[i] if i >= 0 else None

    def all(self, prefix):
        return [line for line in self.lines if line.startswith(prefix)]

    def fields(self, prefix):
        line = self.find(prefix)
        expect(line is not None, f"no log line starting with {prefix!r}")
        return dict(re.findall(r"(\w+)=(\S*)", line))

    def without_proc(self):
        return "\n".join(line for line in self.lines if not line.startswith("proc "))


class Run:
    def __init__(self, code, log, output):
        self.code = code
        self.log = log
        self.output = output


class Wine:
    def __init__(self):
        self.work = None
        self.loader = next((p for p in ("/usr/lib/wine/wine64", shutil.which("wine64")) if p and os.access(p, os.X_OK)),
                           None)
        self.server = next((p for p in ("/usr/lib/wine/wineserver", shutil.which("wineserver"))
                            if p and os.access(p, os.X_OK)), None)
        self.xvfb_program = shutil.which("Xvfb")
        self.xvfb = None
        self.env = None

    def missing(self):
        if not self.loader:
            return "the Wine loader (wine64) is not installed"
        if not self.server:
            return "wineserver is not installed"
        if not self.xvfb_program:
            return "Xvfb is not installed"
        return None

    def start(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen([self.xvfb_program, "-displayfd", str(write_end), "-screen", "0", SCREEN,
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, preexec_fn=end_with_parent)
        os.close(write_end)
        display = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not display.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                display += chunk
        expect(display.strip().isdigit(), "Xvfb did not start")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("KV_TEST_", "WINE"))}
        self.env.update({
            "DISPLAY": ":" + display.decode().strip(),
            "WINEPREFIX": os.path.join(self.work, "prefix"),
            "WINEDEBUG": "-all",
            # No .NET or browser runtimes; the test kit's dwmapi.dll beside the launcher replaces Wine's own.
            "WINEDLLOVERRIDES": "mscoree=;mshtml=;dwmapi=n,b",
        })
        os.makedirs(self.env["WINEPREFIX"])
        # One server for every run: a prefix's server start is the slow part.
        expect(subprocess.run([self.server, f"-p{SERVER_LINGER}"], env=self.env).returncode == 0,
               "wineserver did not start")
        started = time.monotonic()
        self.wine(["wineboot", "-i"], timeout=120)
        print(f"wine prefix ready in {time.monotonic() - started:.1f} s", flush=True)

    def stop(self):
        if self.env:
            subprocess.run([self.server, "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)

    def wine(self, arguments, env=None, timeout=RUN_TIMEOUT):
        # Output goes to files, not pipes: Wine's background processes (services, explorer) inherit the handles and
        # would hold a pipe open long after the program ended.
        with tempfile.TemporaryFile(dir=self.work) as out, tempfile.TemporaryFile(dir=self.work) as err:
            code = subprocess.run([self.loader] + arguments, env={**self.env, **(env or {})}, timeout=timeout,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err).returncode
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(arguments, code, out.read(), err.read())

    def reg(self, *arguments):
        return self.wine(["reg"] + list(arguments)).returncode


class Checks:
    def __init__(self, build, wine, work):
        self.wine = wine
        self.work = work
        self.tools = os.path.join(build, "test_tools")
        self.source_bundle = os.path.join(build, "bundle")
        # Spaces and non-ASCII in the install path, as under a user's profile folder.
        self.bundle = os.path.join(work, "Kestrivel B\u00fcndel")
        self.elsewhere = os.path.join(work, "elsewhere")
        self.passed = 0
        self.failed = 0
        self.runs = 0
        self.cache = {}
        self.current = None

    def prepare(self):
        shutil.copytree(self.source_bundle, self.bundle)
        os.makedirs(os.path.join(self.bundle, "data", "app_assets"))
        open(os.path.join(self.bundle, "data", "app.so"), "wb").close()
        shutil.copy(os.path.join(self.tools, "dwmapi.dll"), self.bundle)
        os.makedirs(self.elsewhere)

    def launch(self, arguments=(), actions="destroy", fail=None, cwd=None, hand_off_port=None):
        """Starts the launcher through kv_spawn (exact UTF-16 command line, chosen working folder)."""
        self.runs += 1
        log_path = os.path.join(self.work, f"run{self.runs}.log")
        program = windows_path(os.path.join(self.bundle, "Kestrivel.exe"))
        command_line = " ".join([windows_quote(program)] + [windows_quote(a) for a in arguments])
        encoded = command_line.encode("utf-16-le", "surrogatepass").hex()
        env = {"KV_TEST_ENGINE_LOG": windows_path(log_path), "KV_TEST_ENGINE_ACTIONS": actions,
               "KESTRIVEL_INSTANCE_PORT": str(hand_off_port or free_port())}
        if fail:
            env["KV_TEST_ENGINE_FAIL"] = fail
        done = self.wine.wine([os.path.join(self.tools, "kv_spawn.exe"), windows_path(cwd or self.elsewhere), program,
                               encoded], env=env)
        text = open(log_path, encoding="utf-8", errors="replace").read() if os.path.exists(log_path) else ""
        output = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
        run = Run(done.returncode, Log(text), output)
        expect(run.log.find("engine loaded") is not None,
               f"the launcher did not load the test engine (exit {run.code}): {output.strip()}")
        expect(run.log.find("dwm loaded") is not None, "the test kit's dwmapi.dll was not loaded")
        return run

    def check(self, name, function):
        self.current = None
        try:
            function()
        except Failure as failure:
            self.failed += 1
            print(f"FAIL: {name}: {failure}", flush=True)
            run = self.cache.get(self.current)
            if run:
                print(f"--- log of the '{self.current}' run (exit {run.code}):\n{run.log.without_proc()}\n{run.output}---")
            return
        except (subprocess.TimeoutExpired, OSError) as error:
            self.failed += 1
            print(f"FAIL: {name}: {error}", flush=True)
            return
        self.passed += 1
        print(f"PASS: {name}", flush=True)

    def run_once(self, name, **kwargs):
        """One launcher run shared by the checks that read it."""
        self.current = name
        if name not in self.cache:
            self.cache[name] = self.launch(**kwargs)
        return self.cache[name]

    # The main run: theme value absent, arguments, started from another folder, every window action.
    def main_run(self):
        self.wine.reg("delete", PERSONALIZE, "/v", "AppsUseLightTheme", "/f")
        return self.run_once("main", arguments=ARGUMENTS, actions="claim,fontchange,resize,theme-dark,theme-light,"
                             "theme-none,dpichanged,destroy")

    def check_arguments(self):
        log = self.main_run().log
        project = log.fields("KvProjectCreate")
        expect(project["argc"] == str(len(ARGUMENTS)), f"argc {project['argc']}, expected {len(ARGUMENTS)}")
        got = [bytes.fromhex(line.split()[2]) if line.split()[2] != "-" else b"" for line in log.all("arg ")]
        want = [expected_utf8(a) for a in ARGUMENTS]
        for i, (g, w) in enumerate(zip(got, want)):
            expect(g == w, f"argument {i}: got {g!r}, expected {w!r}")
        expect(len(got) == len(want), f"{len(got)} arguments logged, expected {len(want)}")
        expect(project["entrypoint"] == "-", "the entry point must be left empty")

    def check_data_folder(self):
        log = self.main_run().log
        expect(log.fields("engine loaded")["cwd_has_data"] == "0", "the run's working folder must not hold data")
        line = log.find("KvProjectCreate")
        data = windows_path(os.path.join(self.bundle, "data"))
        for key, tail in (("assets", "\\app_assets"), ("icu", "\\icudtl.dat"), ("library", "\\app.so")):
            match = re.search(rf"{key}=(.*?) (?:icu|library|entrypoint)=", line)
            expect(match and match.group(1) == data + tail, f"{key} path {match and match.group(1)!r}, "
                   f"expected {data + tail!r}")
        expect(self.main_run().code == 0, f"exit code {self.main_run().code}")

    def check_hidden_window(self):
        log = self.main_run().log
        create = log.fields("cbt create")
        expect(create["class"] == "APP_RUNNER_WIN32_WINDOW", f"class {create['class']}")
        expect(create["title"] == "Kestrivel", f"title {create['title']}")
        style = int(create["style"], 16)
        expect(style == WS_OVERLAPPEDWINDOW, f"style 0x{style:08x}: expected WS_OVERLAPPEDWINDOW and not visible")
        expect(int(create["exstyle"], 16) & ~WS_EX_WINDOWEDGE == 0, f"extended style {create['exstyle']}")
        expect(create["parent"] == "0" and create["menu"] == "0", "no parent and no menu expected")
        expect(create["instance_is_exe"] == "1" and create["param"] == "1", "module instance and object expected")
        cls = log.fields("class style")
        expect(cls["style"] == "0x3", f"class style {cls['style']}, expected CS_HREDRAW | CS_VREDRAW")
        expect(cls["brush"] == "0" and cls["menu"] == "0", "no background brush and no menu expected")
        expect(cls["icon"] == "1", "the class has no icon")
        expect(cls["cursor_arrow"] == "1", "the class cursor is not IDC_ARROW")

    def check_step_order(self):
        # The engine steps of start-up and shut-down, in the order the Linux launcher runs them too.
        steps = ["KvProjectCreate", "KvViewControllerCreate", "KvViewControllerGetEngine", "KvViewControllerGetView",
                 "plugin audio_playback", "plugin window_control", "KvEngineSetNextFrameCallback",
                 "KvViewControllerForceRedraw", "frame n=", "frame callbacks done", "action destroy",
                 "KvViewControllerDestroy", "KvProjectDestroy"]
        log = self.main_run().log
        at = -1
        for step in steps:
            found = log.index(step, at + 1)
            expect(found > at, f"{step!r} missing or out of order")
            at = found

    def check_first_size_main(self):
        self.check_first_size(self.main_run().log)

    def check_first_size(self, log, want_dpi=None):
        dpi = int(log.fields("KvGetDpiForMonitor")["dpi"])
        if want_dpi:
            expect(dpi == want_dpi, f"Wine reports {dpi} DPI, expected {want_dpi}")
        scale = dpi / 96
        want = [int(v * scale) for v in (10, 10, 1240, 780)]
        create = log.fields("cbt create")
        got = [int(create[k]) for k in ("x", "y", "w", "h")]
        expect(got == want, f"created at {got} for {dpi} DPI, expected {want}")
        first = log.fields("first window")
        expect([int(first[k]) for k in ("x", "y", "w", "h")] == want, f"shown at {first}, expected {want}")
        expect(first["dpi"] in ("0", str(dpi)), f"window DPI {first['dpi']} differs from the monitor's {dpi}")

    def check_view_attached(self):
        log = self.main_run().log
        controller = log.fields("KvViewControllerCreate")
        first = log.fields("first window")
        expect(f"{controller['width']}x{controller['height']}" == first["client"],
               f"controller {controller['width']}x{controller['height']} for client area {first['client']}")
        view = log.fields("first view")
        expect(view["parent"] == "APP_RUNNER_WIN32_WINDOW", f"view parent {view['parent']}")
        expect(f"{view['w']}x{view['h']}" == first["client"] and view["x"] == "0" and view["y"] == "0",
               f"view {view} does not fill the client area {first['client']}")
        expect(log.fields("class style")["focus_on_view"] == "1", "the view does not have the keyboard focus")

    def check_plugins(self):
        log = self.main_run().log
        requested = [line.split("name=")[1] for line in log.all("KvEngineGetRegistrarForPlugin")]
        registered = [tuple(line.split()[1:3]) for line in log.all("plugin ")]
        expect(requested == PLUGINS, f"registrars requested {requested}")
        expect(registered == [(p, "registrar=" + p) for p in PLUGINS], f"plugins registered {registered}")
        start = log.index("KvViewControllerCreate")
        first_plugin = log.index("plugin ")
        expect(0 <= start < first_plugin < log.index("KvEngineSetNextFrameCallback"),
               "plugins must be registered after the engine starts and before the first frame is awaited")
        for previous, following in zip(PLUGINS, PLUGINS[1:]):
            expect(log.index(f"plugin {previous} ") < log.index(f"KvEngineGetRegistrarForPlugin name={following}"),
                   f"{previous} was not registered before the registrar for {following} was taken")

    def check_first_frame_show(self):
        log = self.main_run().log
        callback = log.index("KvEngineSetNextFrameCallback")
        redraw = log.index("KvViewControllerForceRedraw")
        frame = log.index("frame n=")
        expect(0 <= callback < redraw < frame, "expected: frame callback set, redraw forced, then the frame")
        expect(log.fields("frame n=")["top_visible"] == "0", "the window was visible before the first frame")
        expect(log.fields("frame callbacks done")["top_visible"] == "1", "the first frame did not show the window")
        shown = [i for i, line in enumerate(log.lines)
                 if line.startswith(f"proc ") and f"message=0x{WM_SHOWWINDOW:04x} wparam=1" in line]
        expect(shown and shown[0] > frame, "the window was shown before the engine's first frame")
        expect(int(log.fields("class style")["top_style"], 16) & WS_VISIBLE, "not visible after the first frame")

    def check_engine_first(self):
        log = self.main_run().log
        expect(log.fields("action claim")["result"] == "4242", "the engine's result for a claimed message was lost")
        fonts = log.index("action fontchange")
        expect(fonts >= 0 and log.index("KvEngineReloadSystemFonts", fonts) > fonts,
               "WM_FONTCHANGE did not make the engine reload the system fonts")
        expect(any(f"message=0x{WM_SIZE:04x}" in line for line in log.all("proc ")),
               "window messages are not offered to the engine")

    def check_resize(self):
        log = self.main_run().log
        window = log.fields("resize window")
        view = log.fields("resize view")
        expect(f"{view['w']}x{view['h']}" == window["client"], f"after a resize the view is {view['w']}x{view['h']}, "
               f"the client area {window['client']}")
        moved = log.fields("dpichanged window")
        expect([moved[k] for k in ("x", "y", "w", "h")] == ["40", "50", "1000", "700"],
               f"WM_DPICHANGED moved the window to {moved}, expected the suggested 40,50 1000x700")
        view = log.fields("dpichanged view")
        expect(f"{view['w']}x{view['h']}" == moved["client"], "the view does not follow a DPI change")

    def check_theme_change(self):
        log = self.main_run().log
        expect(log.index("dwm set") == -1 or log.index("dwm set") > log.index("action theme dark"),
               "with no AppsUseLightTheme value the dark attribute must stay untouched")
        values = []
        for mode in ("dark", "light", "none"):
            start = log.index(f"action theme {mode}")
            end = log.index("action ", start + 1)
            values.append([line for line in log.lines[start:end] if line.startswith("dwm set")])
        expect(len(values[0]) == 1 and "attribute=20 size=4 value=1" in values[0][0], f"dark: {values[0]}")
        expect(len(values[1]) == 1 and "attribute=20 size=4 value=0" in values[1][0], f"light: {values[1]}")
        expect(values[2] == [], f"value removed: {values[2]}")

    def check_destroy(self):
        run = self.main_run()
        log = run.log
        destroy = log.index("action destroy")
        released = log.index("KvViewControllerDestroy")
        expect(run.code == 0, f"exit code {run.code} after the window was destroyed, expected 0")
        expect(0 <= destroy < released < log.index("KvProjectDestroy"), "the engine was not released with the window")

    def check_theme_at_creation(self):
        # (registry value, its type, the attribute value expected, or None for no call)
        cases = [("0", "REG_DWORD", 1), ("1", "REG_DWORD", 0), ("0", "REG_SZ", None)]
        for value, kind, want in cases:
            self.wine.reg("add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t", kind, "/d", value, "/f")
            name = f"theme {kind} {value}"
            self.current = name
            run = self.cache[name] = self.launch()
            calls = run.log.all("dwm set")
            if want is None:
                expect(calls == [], f"{name}: a value of the wrong type must change nothing, got {calls}")
                continue
            expect(len(calls) == 1, f"{name}: expected one attribute call, got {calls}")
            fields = dict(re.findall(r"(\w+)=(\S*)", calls[0]))
            expect(fields == {"class": "APP_RUNNER_WIN32_WINDOW", "attribute": "20", "size": "4", "value": str(want)},
                   f"{name}: {calls[0]}")
            at = run.log.index("dwm set")
            expect(run.log.index("cbt create") < at < run.log.index("KvViewControllerCreate"),
                   f"{name}: the theme must be applied to the new window before the engine starts")
        self.wine.reg("delete", PERSONALIZE, "/v", "AppsUseLightTheme", "/f")

    def check_failures(self):
        cases = [
            ("window", "the window cannot be created"),
            ("engine", "the engine cannot start"),
            ("view", "the engine has no view"),
        ]
        for fail, meaning in cases:
            self.current = f"fail {fail}"
            run = self.cache[self.current] = self.launch(fail=fail)
            log = run.log
            expect(run.code == 1, f"{meaning}: exit code {run.code}, expected 1")
            expect(log.index("frame n=") == -1 and log.index("plugin ") == -1,
                   f"{meaning}: no plugin registration or frame expected")
            if fail == "window":
                expect(log.index("KvViewControllerCreate") == -1, f"{meaning}: the engine must not start")
            else:
                expect(log.index("cbt destroy") > log.index("KvViewControllerCreate"),
                       f"{meaning}: the window must be destroyed")
            if fail == "view":
                expect(log.index("KvViewControllerDestroy") >= 0, f"{meaning}: the controller was not released")

    def check_hand_off(self):
        # With a copy listening on the hand-off port the launch gives it the link, or "focus", and ends before the
        # engine makes its project (which loads the application library) or the launcher makes a window.
        cases = [
            ("deep link", ["--x", "KESTRIVEL://chat/bob", "kestrivel://chat/eve"], b"KESTRIVEL://chat/bob"),
            ("no link", ["--minimized"], b"focus"),
        ]
        for name, arguments, message in cases:
            running = RunningCopy()
            try:
                self.current = f"hand-off {name}"
                run = self.cache[self.current] = self.launch(arguments=arguments, hand_off_port=running.port)
            finally:
                running.close()
            expect(run.code == 0, f"{name}: exit code {run.code}, expected 0")
            for step in ("KvProjectCreate", "KvViewControllerCreate", "cbt create", "plugin "):
                expect(run.log.index(step) == -1, f"{name}: {step!r} ran although a copy took the launch")
            expect(running.received == message, f"{name}: the running copy got {running.received!r}, "
                   f"expected {message!r}")

    def check_scaled_monitor(self):
        # Wine reports the DPI set in the prefix; the manifest makes the launcher see it unscaled.
        self.wine.reg("add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f")
        try:
            self.current = "144 dpi"
            run = self.cache[self.current] = self.launch()
            self.check_first_size(run.log, want_dpi=144)
            expect(run.code == 0, f"exit code {run.code}")
        finally:
            self.wine.reg("delete", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/f")

    def check_resources(self):
        done = self.wine.wine([os.path.join(self.tools, "resource_probe.exe"),
                               windows_path(os.path.join(self.bundle, "Kestrivel.exe"))])
        out = done.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
        expect(done.returncode == 0, f"resource_probe failed: {out} {done.stderr.decode(errors='replace')}")
        strings = dict(re.findall(r"^string (\w+)=(.*)$", out, re.M))
        want = {"CompanyName": "Kestrivel Labs", "FileDescription": "Kestrivel", "FileVersion": "1.0.1+2",
                "InternalName": "Kestrivel", "OriginalFilename": "Kestrivel.exe", "ProductName": "Kestrivel",
                "ProductVersion": "1.0.1+2"}
        expect(strings == want, f"version strings {strings}")
        expect(re.search(r"^fixed file=1\.0\.1\.2 product=1\.0\.1\.2 type=1$", out, re.M), "fixed version not 1.0.1.2")
        expect(re.findall(r"^translation (\w+) (\w+)$", out, re.M) == [("0409", "04e4")], "translation not 0409/04e4")
        icons = re.findall(r"^icon size=(\d+) height=(\d+) bits=(\d+) format=(\w+) decoded=(\d+)$", out, re.M)
        sizes = sorted(int(i[0]) for i in icons)
        expect(sizes == [16, 24, 32, 48, 64, 128, 256], f"icon sizes {sizes}")
        for size, height, bits, _, decoded in icons:
            expect(size == height and bits == "32", f"icon {size}: {height} high, {bits} bits")
            expect(decoded == size, f"icon {size} did not decode ({decoded})")
        manifest = re.search(r"^manifest begin\n(.*)\nmanifest end$", out, re.M | re.S)
        expect(manifest, "no manifest")
        root = ET.fromstring(manifest.group(1).strip("\x00").strip())
        level = root.find(".//{urn:schemas-microsoft-com:asm.v3}requestedExecutionLevel")
        expect(level is not None and level.get("level") == "asInvoker" and level.get("uiAccess") == "false",
               "manifest: not asInvoker without UI access")
        dpi = root.find(".//{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness")
        expect(dpi is not None and dpi.text == "PerMonitorV2", "manifest: DPI awareness is not PerMonitorV2")
        ids = [e.get("Id") for e in root.iter("{urn:schemas-microsoft-com:compatibility.v1}supportedOS")]
        expect(ids == ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"], f"manifest: supported systems {ids}")

    def check_window_control_messages(self):
        done = self.wine.wine([os.path.join(self.tools, "window_control_messages_probe.exe")])
        expect(done.returncode == 0, done.stdout.decode(errors="replace").strip())

    def run_all(self):
        self.check("arguments reach the application in order as UTF-8", self.check_arguments)
        self.check("the data folder is found from the program's path", self.check_data_folder)
        self.check("the window is created hidden with its class, title and style", self.check_hidden_window)
        self.check("the first size follows Wine's DPI", self.check_first_size_main)
        self.check("the engine's view fills the window and has the focus", self.check_view_attached)
        self.check("the eight plugins are registered in order", self.check_plugins)
        self.check("the engine steps run in the launcher's order", self.check_step_order)
        self.check("the window is shown only after the engine's first frame", self.check_first_frame_show)
        self.check("window messages go to the engine first", self.check_engine_first)
        self.check("the view follows resizes and DPI changes", self.check_resize)
        self.check("a colourisation change re-reads the app theme", self.check_theme_change)
        self.check("destroying the window ends the process with 0", self.check_destroy)
        self.check("AppsUseLightTheme sets the dark title bar at creation", self.check_theme_at_creation)
        self.check("a window or engine that cannot start gives exit code 1", self.check_failures)
        self.check("a running copy takes the link before the application is loaded", self.check_hand_off)
        self.check("a 144 DPI monitor gives (15, 15) and 1860 x 1170", self.check_scaled_monitor)
        self.check("the version block, icon group and manifest", self.check_resources)
        self.check("the window-control messages: minimum size, close, focus, minimise",
                   self.check_window_control_messages)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the mingw-w64 build folder (holds bundle/ and test_tools/)")
    parser.add_argument("--skip", help="skip with this reason (the cross compiler is missing)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder with the prefix and logs")
    args = parser.parse_args()

    if args.skip:
        print(f"SKIP: {args.skip}")
        return SKIP
    wine = Wine()
    missing = wine.missing()
    if missing:
        print(f"SKIP: {missing}")
        return SKIP
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "bundle", "Kestrivel.exe")):
        print(f"FAIL: {build}/bundle/Kestrivel.exe was not built")
        return 1

    work = wine.work = tempfile.mkdtemp(prefix="kv-wine-")
    started = time.monotonic()
    checks = Checks(build, wine, work)
    try:
        checks.prepare()
        wine.start()
        checks.run_all()
        units = os.path.join(os.path.dirname(os.path.abspath(__file__)), "unit_checks.py")
        if os.path.exists(units):
            sys.path.insert(0, os.path.dirname(units))
            sys.modules.setdefault("wine_checks", sys.modules[__name__])  # one Failure class for both files
            sys.dont_write_bytecode = True  # nothing lands in the source tree
            import unit_checks
            unit_checks.run(checks)
    except (Failure, subprocess.TimeoutExpired, OSError) as failure:
        checks.failed += 1
        print(f"FAIL: setup: {failure}")
    finally:
        wine.stop()
        if args.keep:
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print(f"wine checks took {time.monotonic() - started:.1f} s")
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
