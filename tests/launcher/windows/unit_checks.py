"""Wine checks of the application's Windows-only units that need no Qt (registry script and reg calls, screen wake,
installer script), run by wine_checks.py in its prefix. A unit that is not in the tree has no probe and is skipped
with a message.
"""
import os
import re

from wine_checks import Failure, expect, windows_path

CLASSES = r"HKCU\Software\Classes\kestrivel"
RUN = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"

# Checks that fail for a known, reported fault of a unit: reported as XFAIL while they fail; once one passes it must
# leave this list (strict, so a fix is never missed).
KNOWN_FAULTS = {
}


def reg_query_value(checks, key, value=None):
    """The text of one REG_SZ value as reg query prints it (ASCII data only: reg prints in the OEM code page)."""
    arguments = ["query", key] + (["/ve"] if value is None else ["/v", value])
    done = checks.wine.wine(["reg"] + arguments)
    out = done.stdout.decode("ascii", errors="replace").replace("\r\n", "\n")
    expect(done.returncode == 0, f"reg query {key} {value or '(default)'} failed: {out.strip()}")
    name = "(Default)" if value is None else value
    match = re.search(rf"^\s+{re.escape(name)}\s+REG_SZ(?:    (.*))?$", out, re.M)
    expect(match, f"no REG_SZ {name} under {key}: {out.strip()}")
    return match.group(1) or ""


def reg_export_text(checks, key):
    """reg export writes UTF-16, so non-ASCII data comes back exactly."""
    path = os.path.join(checks.work, "export.reg")
    if os.path.exists(path):
        os.remove(path)
    done = checks.wine.wine(["reg", "export", key, windows_path(path), "/y"])
    expect(done.returncode == 0 and os.path.exists(path), f"reg export {key} failed")
    return open(path, "rb").read().decode("utf-16")


def register(checks, program):
    for arguments in (["delete", CLASSES, "/f"], ["delete", RUN, "/v", "Kestrivel", "/f"]):
        checks.wine.reg(*arguments)
    probe = os.path.join(checks.tools, "unit_reg_script_probe.exe")
    script = windows_path(os.path.join(checks.work, "kestrivel_protocol.reg"))
    done = checks.wine.wine([probe, script, program])
    expect(done.returncode == 0, f"the registry script or reg failed: {done.stdout.decode(errors='replace')}")


def check_reg_ascii(checks):
    program = "C:\\Program Files\\Kestrivel App\\Kestrivel.exe"
    register(checks, program)
    expect(reg_query_value(checks, CLASSES) == "URL:Kestrivel", "scheme key default value")
    expect(reg_query_value(checks, CLASSES, "URL Protocol") == "", "URL Protocol value")
    command = reg_query_value(checks, CLASSES + r"\shell\open\command")
    expect(command == f'"{program}" "%1"', f"open command {command!r}")
    run = reg_query_value(checks, RUN, "Kestrivel")
    expect(run == f'"{program}"', f"Run value {run!r}")


def check_reg_non_ascii(checks):
    program = "C:\\Users\\Zo\u00eb \u5c71\u7530\\AppData\\Local\\Kestrivel\\Kestrivel.exe"
    register(checks, program)
    doubled = program.replace("\\", "\\\\")
    command = reg_export_text(checks, CLASSES + r"\shell\open\command")
    expect(f'@="\\"{doubled}\\" \\"%1\\""' in command, f"open command as exported: {command.strip()!r}")
    run = reg_export_text(checks, RUN)
    expect(f'"Kestrivel"="\\"{doubled}\\""' in run, "Run value lost the non-ASCII path")


def check_screen_wake(checks):
    done = checks.wine.wine([os.path.join(checks.tools, "unit_screen_wake_probe.exe")])
    out = done.stdout.decode(errors="replace").strip()
    expect(done.returncode == 0, f"expected one SetThreadExecutionState call with 3, got: {out}")


def check_update_script(checks):
    work = os.path.join(checks.work, "update")
    os.makedirs(work)
    done = checks.wine.wine([os.path.join(checks.tools, "unit_update_script_probe.exe"), windows_path(work),
                             windows_path(os.path.join(checks.tools, "update_fakes"))])
    expect(done.returncode == 0, done.stdout.decode("utf-8", errors="replace").strip())


UNITS = [
    ("unit_reg_script_probe.exe", "win_reg_script", [
        ("reg import and reg add write the URL scheme and Run values", check_reg_ascii),
    ]),
    ("unit_screen_wake_probe.exe", "screen_wake_win", [
        ("waking the screen calls SetThreadExecutionState with 3", check_screen_wake),
    ]),
    ("unit_update_script_probe.exe", "update_script_win", [
        ("cmd runs the installer script's copy and restart", check_update_script),
    ]),
]


def run(checks):
    for probe, unit, cases in UNITS:
        if not os.path.exists(os.path.join(checks.tools, probe)):
            print(f"SKIP: src/core/system/{unit}.cpp is not in the tree")
            continue
        for name, function in cases:
            if name not in KNOWN_FAULTS:
                checks.check(name, lambda f=function: f(checks))
                continue
            try:
                function(checks)
            except Failure as failure:
                print(f"XFAIL: {name}: {failure}")
                continue
            checks.failed += 1
            print(f"FAIL: {name}: passes now; take it out of KNOWN_FAULTS in unit_checks.py")
