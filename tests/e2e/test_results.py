"""The results window end to end: sumhost.exe runs the module on the nine
bytes 123456789, prints the window's text and highlights, and works the
window with --results-script under a real console window."""
import os
import shutil
import subprocess
import unittest

import sumhost

MD5 = "25f9e794323b453885f5181f1b624d0b"
CRC32 = "03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)"  # CRC-32/MPEG-2 check value 0x0376e6e7
MASK_MD5_CRC32 = (1 << 2) | (1 << 7)
MASK_CRC32_CRCT = (1 << 7) | (1 << 8)
NO_RICHEDIT_EXE = "sumhost-no-riched20.exe"
NO_RICHEDIT_KEY = r"HKCU\Software\Wine\AppDefaults" + "\\" + NO_RICHEDIT_EXE + r"\DllOverrides"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def c_half(n):
    """n / 2 as C divides signed integers (toward zero)."""
    return -((-n) // 2) if n < 0 else n // 2


def keep_inside(start, size, low, high):
    """A window edge moved so the window lies in [low, high); a larger one starts at low."""
    return max(min(start, high - size), low)


def upper_results(lines):
    out = []
    for i, line in enumerate(lines):
        if i >= 3 and ": " in line:
            label, value = line.split(": ", 1)
            line = label + ": " + value.upper()
        out.append(line)
    return out


def steps(run):
    """[(step, [lines after it])] of a --results-script run."""
    out = []
    for line in run.lines:
        if line.startswith("results-step: "):
            out.append((line[len("results-step: "):], []))
        elif out and line.startswith("results-"):
            out[-1][1].append(line)
    return out


def text_of(run):
    """The window's lines as first printed, without what the script added."""
    out = []
    for line in run.results_text():
        if line.startswith("results-"):
            break
        out.append(line)
    return out


def values(lines, prefix):
    p = prefix + ": "
    return [l[len(p):] for l in lines if l.startswith(p)]


class Results(sumhost.CleanSettings):
    def setUp(self):
        super().setUp()
        self.file = self.make("check.bin", b"123456789")
        self.expected = [
            "  FILE: " + windows_path(self.file),
            " RANGE: [0x0...0x8]",
            "  MOVE: use Alt+[Shift+]Arrow keys to move the window",
            "",
            "   MD5: " + MD5,
            "",
            " CRC32: " + CRC32,
        ]

    def run_host(self, *args, mask=MASK_MD5_CRC32, exe=None):
        sumhost.set_value("Algorithms", "REG_DWORD", mask)
        if exe:
            r = sumhost.Run(subprocess.run(
                [sumhost.WINE_RUN, exe, "--module", sumhost.MODULE, "--auto", "ok"] + [str(a) for a in args]
                + [self.file], capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL,
                errors="replace"))
        else:
            r = sumhost.run(self.file, "--auto", "ok", *args)
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertNotIn("host-timeout", r.lines)
        if "Sumvane Error: Unknown hasher" in r.errors:
            self.skipTest("the module has no hash engines yet")
        return r

    def test_text_exactly_as_shown(self):
        r = self.run_host()
        self.assertEqual(text_of(r), self.expected)
        self.assertEqual(r.values("highlighted"), [])
        self.assertEqual(r.errors, [])
        self.assertEqual(r.results, [0])
        # everything of the window comes before the entry function's result
        self.assertLess(r.lines.index("--- results"), r.lines.index("result: 0"))

    def test_stored_uppercase_shows_capitals(self):
        sumhost.set_value("Uppercase", "REG_DWORD", 1)
        r = self.run_host()
        self.assertEqual(text_of(r), upper_results(self.expected))

    def test_clipboard_highlights_the_matching_line_only(self):
        for clip in [" " + MD5.upper() + "\r\n", "\t" + MD5[:10].upper() + MD5[10:] + " \n"]:
            with self.subTest(clip=repr(clip)):
                r = self.run_host("--clipboard", clip)
                self.assertEqual(r.values("highlighted"), ["MD5"])
                self.assertEqual(text_of(r), self.expected)

    def test_clipboard_without_a_whole_match_highlights_nothing(self):
        for clip in ["03 76 e6 e7", MD5 + "0", "x" * 600]:
            with self.subTest(clip=clip[:20]):
                r = self.run_host("--clipboard", clip)
                self.assertEqual(r.values("highlighted"), [])

    def test_two_equal_results_are_both_highlighted(self):
        # CRC<T> with the parameters of CRC-32/MPEG-2 gives the same text as CRC32.
        for name, kind, data in [("CmWidth", "REG_DWORD", 32), ("CmPoly", "REG_SZ", "0x04c11db7"),
                                 ("CmInit", "REG_SZ", "0xffffffff"), ("CmXorOut", "REG_SZ", "0"),
                                 ("CmRefIn", "REG_DWORD", 0), ("CmRefOut", "REG_DWORD", 0)]:
            sumhost.set_value(name, kind, data)
        r = self.run_host("--clipboard", "\r\n" + CRC32.upper() + " ", mask=MASK_CRC32_CRCT)
        self.assertEqual(r.result_values(), {"CRC32": CRC32, "CRC<T>": CRC32})
        self.assertEqual(r.values("highlighted"), ["CRC32", "CRC<T>"])

    def test_window_keys_and_menu_over_the_console(self):
        script = ["alt-right", "alt-shift-right", "alt-down", "alt-shift-down", "alt-left", "alt-shift-up",
                  "alt-left", "alt-shift-left*100", "alt-right*3", "alt-shift-left", "alt-shift-up*100",
                  "ctrl-u", "ctrl-u", "menu-uppercase", "menu-uppercase", "click-results", "rclick-results",
                  "click-console"]
        r = self.run_host("--console-window", "--results-script", ",".join(script))
        self.assertEqual(text_of(r), self.expected)
        geometry = r.values("results-geometry")[0]
        win, con = [[int(v) for v in part.split("=")[1].split(",")] for part in geometry.split(" ")]
        w, h = win[2] - win[0], win[3] - win[1]
        self.assertGreater(con[2] - con[0], 0, "the host has a console window")
        # Centred over the console, then moved inside the work area of its monitor.
        area = [int(v) for v in r.values("results-workarea")[0].split(",")]
        self.assertEqual(win[0], keep_inside(c_half(con[0] + con[2] - w), w, area[0], area[2]), "centred across")
        self.assertEqual(win[1], keep_inside(c_half(con[1] + con[3] - h), h, area[1], area[3]), "centred down")
        first_view = r.lines[r.lines.index("results-geometry: " + geometry) + 1]
        sel = first_view.split("selection=")[1].split(",")
        self.assertTrue(first_view.startswith("results-view: first=0 "), first_view)
        self.assertEqual(sel[0], sel[1], "nothing selected")

        done = steps(r)
        self.assertEqual([s for s, _ in done], script)
        pos = {}
        for i, (step, lines) in enumerate(done):
            if step != "click-console":
                p = values(lines, "results-pos")
                self.assertEqual(len(p), 1, (step, lines))
                pos[i] = tuple(int(v) for v in p[0].split(","))
        # left and up stop at 0, a window left of 0 (wider than the console) jumps there
        x, y = win[0], win[1]
        expected_pos = []
        for step in script[:11]:
            name, _, times = step.partition("*")
            for _ in range(int(times or 1)):
                d = 10 if "shift" in name else 1
                if name.endswith("left"):
                    x = max(x - d, 0)
                elif name.endswith("right"):
                    x += d
                elif name.endswith("up"):
                    y = max(y - d, 0)
                else:
                    y += d
            expected_pos.append((x, y))
        self.assertEqual(expected_pos[-1], (0, 0))
        self.assertEqual([pos[i] for i in range(11)], expected_pos)

        def lines_of(i):
            return values(done[i][1], "results-line")

        self.assertEqual(lines_of(11), upper_results(self.expected), "Ctrl+U")
        self.assertEqual(lines_of(12), self.expected, "Ctrl+U again")
        self.assertEqual(values(done[13][1], "results-menu"), ["uppercase=unchecked"])
        self.assertEqual(lines_of(13), upper_results(self.expected), "menu Uppercase")
        self.assertEqual(values(done[14][1], "results-menu"), ["uppercase=checked"])
        self.assertEqual(lines_of(14), self.expected, "menu Uppercase again")
        for i in (11, 12, 13, 14):
            view = values(done[i][1], "results-view")[0]
            self.assertTrue(view.startswith("first=0 "), (script[i], view))
        self.assertNotIn("results-closed", done[15][1], "a press on the window itself")
        self.assertNotIn("results-closed", done[16][1], "a right press on the window itself")
        self.assertEqual(done[17][1], ["results-closed"], "a press over the console window")
        self.assertEqual(r.results, [0])

    def test_close_paths(self):
        for step in ["esc", "menu-close", "sysclose", "alt-f4", "click-console", "rclick-console",
                     "mclick-console"]:
            with self.subTest(step=step):
                r = self.run_host("--console-window", "--results-script", step)
                done = steps(r)
                self.assertEqual([s for s, _ in done], [step])
                self.assertEqual(done[0][1][-1:], ["results-closed"])
                self.assertEqual(r.results, [0])
                self.assertEqual(r.errors, [])

    def test_toggle_is_not_stored_and_a_second_run_shows_again(self):
        sumhost.set_value("Uppercase", "REG_DWORD", 1)
        r = self.run_host("--runs", "2", "--results-script", "ctrl-u")
        self.assertEqual(r.results, [0, 0])
        blocks = [i for i, l in enumerate(r.lines) if l == "--- results"]
        self.assertEqual(len(blocks), 2)
        upper = upper_results(self.expected)
        for b in blocks:
            self.assertEqual(r.lines[b + 1:b + 1 + len(upper)], upper)
        self.assertEqual([values(lines, "results-line") for _, lines in steps(r)], [self.expected, self.expected])

    def test_missing_riched20_reaches_the_host(self):
        # Wine takes loader overrides per program name: this copy of the host runs without Riched20.dll.
        exe = os.path.join(self.dir, NO_RICHEDIT_EXE)
        shutil.copy(sumhost.SUMHOST, exe)
        sumhost.wine("reg", "add", NO_RICHEDIT_KEY, "/v", "riched20", "/t", "REG_SZ", "/d", "", "/f")
        try:
            r = self.run_host("--runs", "2", "--stats", exe=exe)
        finally:
            sumhost.wine("reg", "delete", NO_RICHEDIT_KEY.rsplit("\\", 1)[0], "/f")
        self.assertEqual(r.errors, ["Sumvane Error: Could not load Riched20.dll"] * 2)
        self.assertNotIn("--- results", r.lines)
        self.assertEqual(r.results, [0, 0])
        stats = r.values("stats")
        self.assertEqual(stats[0], stats[1], "nothing is left behind by a failed window")


if __name__ == "__main__":
    unittest.main()
