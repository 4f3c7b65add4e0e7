"""Runs the development host under Wine and reads what it printed.

Each call starts sumhost.exe through scripts/wine-run with the module of the
build being tested; the result gives the host's lines, grouped by kind.
"""
import os
import re
import select
import subprocess
import tempfile
import threading
import time
import unittest

ROOT = os.environ.get("SUMVANE_ROOT") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# As scripts/lib/build-tree.sh finds them: the folder of the trees and the Wine
# prefix, and the win32 tree whose module and host are run.
BUILD_ROOT = os.environ.get("SUMVANE_BUILD_ROOT") or os.path.join(ROOT, "build")
BUILD = os.environ.get("SUMVANE_BUILD") or os.path.join(BUILD_ROOT, "win32")
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")
SUMHOST = os.path.join(BUILD, "sumhost.exe")
MODULE = os.path.join(BUILD, "Sumvane.hem")


class Run:
    def __init__(self, proc):
        self.code = proc.returncode
        self.stdout = proc.stdout
        self.stderr = proc.stderr
        self.lines = proc.stdout.replace("\r\n", "\n").split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()

    def values(self, prefix):
        """Texts of every line that starts with `prefix: `."""
        p = prefix + ": "
        return [l[len(p):] for l in self.lines if l.startswith(p)]

    @property
    def errors(self):
        return self.values("error")

    @property
    def results(self):
        return [int(v) for v in self.values("result")]

    def results_text(self):
        """The results window's lines of the first (or only) run."""
        out, inside = [], False
        for l in self.lines:
            if l == "--- results":
                if inside:
                    break
                inside = True
                continue
            if inside:
                if l.startswith(("result: ", "highlighted: ", "stats: ", "error: ")):
                    break
                out.append(l)
        return out

    def result_values(self):
        """label -> value of the hasher lines of the first results window."""
        vals = {}
        for l in self.results_text():
            if ": " in l:
                label, value = l.split(": ", 1)
                label = label.strip()
                if label not in ("FILE", "RANGE", "MOVE"):
                    vals[label] = value
        return vals


def run(file, *args, timeout=300, env=None, encoding=None):
    """`encoding`: how to read the host's output (it prints in the ANSI code
    page); by default as UTF-8, with bytes that do not fit replaced."""
    cmd = [WINE_RUN, SUMHOST, "--module", MODULE] + [str(a) for a in args] + [file]
    e = dict(os.environ)
    if env:
        e.update(env)
    proc = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, env=e,
                          stdin=subprocess.DEVNULL, errors="replace", encoding=encoding)
    return Run(proc)


def run_acting(file, *args, on_line, timeout=300):
    """Like run, calling on_line(line) for each line as the host prints it, so
    that the test can act while the module's windows are open (delete FILE from
    outside Wine, say). The host is killed after `timeout` seconds."""
    cmd = [WINE_RUN, SUMHOST, "--module", MODULE] + [str(a) for a in args] + [file]
    out, err = [], []
    with subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                          text=True, errors="replace") as proc:
        drain = threading.Thread(target=lambda: err.append(proc.stderr.read()), daemon=True)
        drain.start()
        killer = threading.Timer(timeout, proc.kill)
        killer.start()
        try:
            for line in proc.stdout:
                out.append(line)
                on_line(line.rstrip("\r\n"))
        except BaseException:
            proc.kill()
            raise
        finally:
            killer.cancel()
            drain.join(timeout)
    return Run(subprocess.CompletedProcess(cmd, proc.returncode, "".join(out), "".join(err)))
class ClipboardHolder:
    """Another process that holds the clipboard open (`sumhost.exe --hold-clipboard`)
    from the moment the block is entered until it is left:

        with sumhost.ClipboardHolder():
            ... runs that must find the clipboard held ...

    The holder lets go once its standard input ends, which leaving the block
    brings about; every wait on it is bounded and says what it waited for."""

    WAIT_S = 60

    def __enter__(self):
        self.proc = subprocess.Popen([WINE_RUN, SUMHOST, "--hold-clipboard"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self._line()
        if line != "holding":
            self._end()
            raise AssertionError(f"the clipboard holder printed {line!r} instead of holding; "
                                 f"stderr: {self.proc.stderr.read().decode(errors='replace')!r}")
        return self

    def __exit__(self, *exc):
        self.proc.stdin.close()
        line = self._line()
        code = self._end()
        if exc[0] is None and (line, code) != ("released", 0):
            raise AssertionError(f"the clipboard holder ended with {code} after {line!r}, not released")
        return False

    def _line(self):
        """The holder's next line; '' when it printed none within WAIT_S seconds."""
        ready, _, _ = select.select([self.proc.stdout], [], [], self.WAIT_S)
        if not ready:
            return f"nothing within {self.WAIT_S} s"
        return self.proc.stdout.readline().decode(errors="replace").strip()

    def _end(self):
        if not self.proc.stdin.closed:
            self.proc.stdin.close()
        try:
            return self.proc.wait(timeout=self.WAIT_S)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError(f"the clipboard holder did not end within {self.WAIT_S} s of its input's end")
        finally:
            self.proc.stdout.close()
            self.proc.stderr.close()


def crc_text(width, value):
    """The results window's form of a CRC: hex groups from the low end, then the bits."""
    digits = f"{value:0{(width + 3) // 4}x}"
    groups = []
    while digits:
        groups.insert(0, digits[-2:])
        digits = digits[:-2]
    bits = f"{value:0{width}b}"
    nibbles = []
    while bits:
        nibbles.insert(0, bits[-4:])
        bits = bits[:-4]
    return " ".join(groups) + " (" + " ".join(nibbles) + ")"


def wine(*args, timeout=120):
    """Runs any Windows program (reg.exe, cmd.exe) in the same prefix."""
    return subprocess.run([WINE_RUN] + list(args), capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL, errors="replace")


SETTINGS_KEY = r"HKCU\Software\Orvel\Sumvane"


def reset_settings():
    if wine("reg", "delete", SETTINGS_KEY, "/f").returncode != 0 and stored() is not None:
        # A host ended from outside during --read-only-settings leaves a key
        # that reg.exe cannot delete.
        wine(SUMHOST, "--unlock-settings")
        wine("reg", "delete", SETTINGS_KEY, "/f")


def set_value(name, kind, data):
    wine("reg", "add", SETTINGS_KEY, "/v", name, "/t", kind, "/d", str(data), "/f")


def stored():
    """name -> (type, data as reg.exe prints it) of every value in the key; None without the key."""
    r = wine("reg", "query", SETTINGS_KEY)
    if r.returncode != 0:
        return None
    values = {}
    for line in r.stdout.replace("\r\n", "\n").split("\n"):
        if not line.startswith("    "):
            continue
        parts = line.strip().split("    ")
        values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return values


# Control ids of the selection dialog and the title of its message box.
ALGORITHM_BOXES = [1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024]
WIDTH, POLY, INIT, REFIN, REFOUT, XOROUT, PRESETS = 1025, 1012, 1013, 1014, 1015, 1026, 1028
# The labels the dialog shows for them (the preset list has none).
CONTROL_NAMES = dict(zip(ALGORITHM_BOXES, ["MD2", "MD4", "MD5", "SHA1", "SHA256", "SHA384", "SHA512", "CRC32", "CRC<T>"]))
CONTROL_NAMES.update({WIDTH: "cm_width", POLY: "cm_poly", INIT: "cm_init", REFIN: "cm_refin", REFOUT: "cm_refot",
                      XOROUT: "cm_xorot"})
ERROR_TITLE = "Digestory Error"


def control_id(key):
    """The id of an `ID NAME` key, whose NAME must be the control's label (none for the preset list)."""
    m = re.fullmatch(r"(\d+)(?: (\S+))?", key)
    if not m:
        raise AssertionError(f"not ID or ID NAME: {key!r}")
    id = int(m.group(1))
    if m.group(2) != CONTROL_NAMES.get(id):
        raise AssertionError(f"control {id} is named {m.group(2)!r}, not {CONTROL_NAMES.get(id)!r}")
    return id


def dialog_values(run):
    """id -> text of the `dialog:` lines; the preset list's is its row, its text is in preset_text()."""
    out = {}
    for v in run.values("dialog"):
        key, value = v.split("=", 1)
        id = control_id(key)
        if id == PRESETS:
            value = value.split(" ", 1)[0]
        out[id] = value
    return out


XVFB = os.path.join(ROOT, "scripts", "lib", "xvfb")


def start_xvfb(screen="1280x1024x24"):
    """A private Xvfb on a display number it picks itself (scripts/lib/xvfb); returns (pid, ":N")."""
    proc = subprocess.run([XVFB, "start", screen, "sumhost.py"], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(proc.stderr.strip() or "scripts/lib/xvfb start failed")
    pid, display = proc.stdout.split()
    return int(pid), display


def stop_xvfb(pid, display):
    """Ends an Xvfb of start_xvfb once no client holds it any more (scripts/lib/xvfb bounds
    the waits and says what it waited for)."""
    subprocess.run([XVFB, "stop", str(pid), display], stdin=subprocess.DEVNULL)


_display = None


def own_display():
    """One Xvfb for a whole script (use as setUpModule) instead of one per Wine call;
    nothing when a display is set already, as under scripts/with-wine."""
    global _display
    if os.environ.get("DISPLAY"):
        return
    _display = start_xvfb()
    os.environ["DISPLAY"] = _display[1]


def release_display():
    """The counterpart of own_display (use as tearDownModule)."""
    global _display
    if _display:
        del os.environ["DISPLAY"]
        stop_xvfb(*_display)
        _display = None


class TempFiles(unittest.TestCase):
    """A test case with a private folder for its input files."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="sumvane-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def make(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class CleanSettings(TempFiles):
    """A case that starts and ends without the settings key."""

    def setUp(self):
        super().setUp()
        reset_settings()

    def tearDown(self):
        reset_settings()
        super().tearDown()


class FreshSettings(CleanSettings):
    """CleanSettings with the nine bytes 123456789 in `self.file`."""

    FILE_NAME = "check.bin"

    def setUp(self):
        super().setUp()
        self.file = self.make(self.FILE_NAME, b"123456789")

    def run_host(self, *args):
        """One invocation on `self.file` that must end with the entry's result 0."""
        r = run(self.file, *args)
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertEqual(r.results, [0], r.stdout)
        return r


def script_steps(run):
    """[(step, {"lines": window lines, "clipboard": clipboard lines, "highlighted": labels})]."""
    out = []
    for line in run.lines:
        if line.startswith("results-step: "):
            out.append((line[len("results-step: "):], {"lines": [], "clipboard": [], "highlighted": []}))
        elif out and line.startswith("results-line: "):
            out[-1][1]["lines"].append(line[len("results-line: "):])
        elif out and line.startswith("clipboard: "):
            out[-1][1]["clipboard"].append(line[len("clipboard: "):])
        elif out and line.startswith("results-highlighted: "):
            out[-1][1]["highlighted"].append(line[len("results-highlighted: "):])
    return out


def joined_rows(lines):
    """The window's lines with each answer's wrapped rows joined to it: a row
    indented under the answers' text (8 blanks or more, as the label column
    is at least 6 wide) continues the line before it."""
    out = []
    for line in lines:
        if out and line.startswith(" " * 8):
            out[-1] += " " + line.strip()
        else:
            out.append(line)
    return out


def ask_after_file_change(test, path, change, question, *args, mask):
    """The results window of `path` through the steps CHANGE, QUESTION and
    ctrl-u: CHANGE is a host file step, or "delete" (deleted from outside Wine
    once the host waits for it, where the module's open handle does not stop
    it). The run must end well with the window open throughout. Gives the run
    and the steps' views by name."""
    step = "wait-file-gone" if change == "delete" else change

    def on_line(line):
        if line == "results-step: wait-file-gone":
            os.remove(path)

    set_value("Algorithms", "REG_DWORD", mask)
    r = run_acting(path, "--auto", "ok", *args, "--results-script", step + "," + question + ",ctrl-u",
                   on_line=on_line)
    test.assertEqual(r.code, 0, r.stdout + r.stderr)
    for line in r.lines:
        test.assertFalse(line.startswith(("host-timeout", "host-wait", "host: cannot", "results-note")), r.stdout)
    test.assertEqual(r.results, [0], r.stdout)
    test.assertEqual(r.errors, [], r.stdout)
    test.assertNotIn("results-closed", r.lines)
    done = dict(script_steps(r))
    test.assertEqual(list(done), [step, question, "ctrl-u"], r.stdout)
    return r, done
