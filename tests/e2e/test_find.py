"""Ctrl+F (where a checksum of the range is stored) and Ctrl+I (which
checksums give the clipboard's value) end to end through the module, over
small firmware-like files built here: a body and a stored value after it,
before it, at the end of the marked block itself or in a header.

Every stored value is a published one: the catalogue's check values of
"123456789" (tests/data/crc-check-values.tsv), RFC 1950's Adler-32 of
"Wikipedia" (0x11E60398) and the Fletcher-16 of "abcde" (0xC8F0)."""
import os
import random
import re
import unittest

import crc_catalogue
import sumhost
from sumhost import script_steps
from test_copy_identify import CHANGED, MD5, MASK_MD5_CRC32

setUpModule = sumhost.own_display
tearDownModule = sumhost.release_display

ROWS = {r.name: r._asdict() for r in crc_catalogue.rows()}
CHECK = b"123456789"
CHANCE = re.compile(r" \(could be chance: about 1 in \d+\)$")


def unmarked(line):
    """The line without its chance mark, which depends on the places searched."""
    return CHANCE.sub("", line)


def check_of(name):
    return ROWS[name]["check"]


def le(value, n):
    return value.to_bytes(n, "little")


def be(value, n):
    return value.to_bytes(n, "big")


def filler(n, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(n))


def answers(lines, label):
    return [l.strip() for l in sumhost.joined_rows(lines) if l.strip().startswith(label + ":")]


def line_range(lines, index):
    """The character range of window line `index`, one character per paragraph end."""
    start = sum(len(l) + 1 for l in lines[:index])
    return start, start + len(lines[index])


def view_after(run):
    """(first, (cpMin, cpMax)) of the results-view line printed after the first step."""
    seen = [l for l in run.lines if l.startswith("results-view: ")]
    first, selection = seen[1][len("results-view: "):].split(" ")
    a, b = selection[len("selection="):].split(",")
    return int(first[len("first="):]), (int(a), int(b))


class Base(sumhost.FreshSettings):
    def step(self, file, step, *args, clipboard=None, mask=MASK_MD5_CRC32):
        """One run with the script `step`; gives the window's lines after it and the run."""
        if mask is not None:
            sumhost.set_value("Algorithms", "REG_DWORD", mask)
        extra = ["--clipboard-after-run", clipboard] if clipboard is not None else []
        r = sumhost.run(file, "--auto", "ok", *extra, "--results-script", step, *args)
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        for line in r.lines:
            self.assertFalse(line.startswith(("host-timeout", "results-note")), r.stdout)
        self.assertEqual(r.results, [0], r.stdout)
        self.assertEqual(r.errors, [], r.stdout)
        done = script_steps(r)
        self.assertEqual([s for s, _ in done], [step], r.stdout)
        return done[0][1]["lines"], r

    def found(self, file, *args, step="ctrl-f"):
        lines, _ = self.step(file, step, *args)
        return answers(lines, "FOUND")


class FindStored(Base):
    def test_firmware_fixtures(self):
        crc32 = check_of("CRC-32/ISO-HDLC")
        modbus = check_of("CRC-16/MODBUS")
        head = b"\x5a" * 16
        cases = [
            # (what, file, first offset of the block, its length, the FOUND line)
            ("after, big-endian", filler(100, 1) + CHECK + be(modbus, 2) + filler(50, 2), 100, 9,
             "CRC-16/MODBUS (0x8005) of [0x64...0x6c] at 0x6d, big-endian (right after the range)"),
            ("after, little-endian", filler(100, 3) + CHECK + le(crc32, 4) + filler(50, 4), 100, 9,
             "CRC-32/ISO-HDLC (0x04c11db7) of [0x64...0x6c] at 0x6d, little-endian (right after the range)"),
            ("header first", filler(100, 5) + le(crc32, 4) + CHECK + filler(50, 6), 104, 9,
             "CRC-32/ISO-HDLC (0x04c11db7) of [0x68...0x70] at 0x64, little-endian (right before the range)"),
            ("at the block's own end", filler(100, 7) + CHECK + le(crc32, 4) + filler(50, 8), 100, 13,
             "CRC-32/ISO-HDLC (0x04c11db7) of [0x64...0x6c] at 0x6d, little-endian (the range's last 4 bytes)"),
            ("in a header", head + be(crc32, 4) + head + filler(64, 9) + CHECK + filler(50, 10), 100, 9,
             "CRC-32/ISO-HDLC (0x04c11db7) of [0x64...0x6c] at 0x10, big-endian (in the file)"),
            ("ADLER-32", filler(100, 11) + b"Wikipedia" + le(0x11E60398, 4) + filler(50, 12), 100, 9,
             "ADLER-32 of [0x64...0x6c] at 0x6d, little-endian (right after the range)"),
            ("FLETCHER-16", filler(100, 13) + b"abcde" + be(0xC8F0, 2) + filler(50, 14), 100, 5,
             "FLETCHER-16 of [0x64...0x68] at 0x69, big-endian (right after the range)"),
            ("a 64-bit CRC", filler(100, 15) + CHECK + le(check_of("CRC-64/XZ"), 8) + filler(50, 16), 100, 9,
             "CRC-64/XZ (0x42f0e1eba9ea3693) of [0x64...0x6c] at 0x6d, little-endian (right after the range)"),
        ]
        for what, data, start, length, want in cases:
            with self.subTest(what=what):
                path = self.make("firmware.bin", data)
                got = self.found(path, "--block", "%d:%d" % (start, start + length - 1))
                self.assertLessEqual(len(got), 17, got)
                # Surest first: the stored value leads the chance hits.
                self.assertEqual(unmarked(got[0]), "FOUND: " + want, got)

    def test_an_8_bit_crc_after_the_range_is_marked_as_possible_chance(self):
        smbus = check_of("CRC-8/SMBUS")
        path = self.make("firmware.bin", filler(100, 17) + CHECK + bytes([smbus]) + filler(50, 18))
        got = self.found(path, "--block", "100:108")
        line = "FOUND: CRC-8/SMBUS (0x07) of [0x64...0x6c] at 0x6d (right after the range)"
        self.assertIn(line, [unmarked(l) for l in got])
        self.assertTrue(any(l.startswith(line + " (could be chance: about 1 in ") for l in got), got)

    def test_nothing_stored_says_what_was_looked_for(self):
        got = self.found(self.file)
        self.assertEqual(len(got), 1, got)
        self.assertTrue(got[0].startswith("FOUND: no stored checksum: "), got)
        self.assertIn(" CRCs and 33 checksums of [0x0...0x8]", got[0])

    def test_the_menu_entry_asks_the_same(self):
        modbus = check_of("CRC-16/MODBUS")
        path = self.make("firmware.bin", CHECK + be(modbus, 2))
        got = self.found(path, "--block", "0:8", step="menu-find")
        self.assertEqual(unmarked(got[0]), "FOUND: CRC-16/MODBUS (0x8005) of [0x0...0x8] at 0x9, big-endian "
                                           "(right after the range)")

    def test_an_empty_range_never_opens_a_window_to_ask(self):
        # The run refuses a range of 0 bytes before any window, so Ctrl+F is
        # never asked about one.
        r = sumhost.run(self.file, "--auto", "ok", "--offset", "9", "--results-script", "ctrl-f")
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertEqual(r.errors, ["Sumvane Error: Nothing to hash: the range is empty"], r.stdout)
        self.assertEqual(script_steps(r), [], r.stdout)

    def test_a_range_above_8192_bytes_is_read_again(self):
        body = filler(3 * 8192 + 17, 19)
        # CRC-16/XMODEM from Python's binascii, stored big-endian after the body.
        import binascii
        path = self.make("big.bin", body + be(binascii.crc_hqx(body, 0), 2) + filler(30, 20))
        got = self.found(path, "--block", "0:%d" % (len(body) - 1))
        self.assertEqual(unmarked(got[0]), "FOUND: CRC-16/XMODEM (0x1021) of [0x0...0x6010] at 0x6011, big-endian "
                                           "(right after the range)", got)


class FindAfterTheFileChanged(Base):
    """Ctrl+F answers about the bytes the results came from, like Ctrl+I; the
    surroundings are read from the file as it is now."""

    def find_after(self, path, change, *args):
        _, done = sumhost.ask_after_file_change(self, path, change, "ctrl-f", *args, mask=MASK_MD5_CRC32)
        self.assertEqual(answers(done["ctrl-u"]["lines"], "FOUND"), answers(done["ctrl-f"]["lines"], "FOUND"))
        return answers(done["ctrl-f"]["lines"], "FOUND")

    def test_a_longer_range_says_the_file_changed_or_why_it_cannot_be_read(self):
        data = filler(3 * 8192 + 17, 21)
        for change, want in (("rewrite-file", ["FOUND: " + CHANGED[len("MATCH: "):]]),
                             ("truncate-file", ["FOUND: " + CHANGED[len("MATCH: "):]]),
                             ("delete", ["FOUND: Could not open input file"])):
            with self.subTest(change=change):
                path = self.make("big.bin", data)
                self.assertEqual(self.find_after(path, change), want)

    def test_a_kept_range_reads_its_surroundings_now(self):
        for change, want in (("rewrite-file", ["FOUND: " + CHANGED[len("MATCH: "):]]),
                             ("truncate-file", ["FOUND: " + CHANGED[len("MATCH: "):]]),
                             ("delete", ["FOUND: Could not open input file"])):
            with self.subTest(change=change):
                path = self.make("firmware.bin", CHECK + be(check_of("CRC-16/MODBUS"), 2))
                self.assertEqual(self.find_after(path, change, "--block", "0:8"), want)


    def test_a_kept_range_before_and_after_a_rewrite_at_the_same_size(self):
        # The bytes kept are the run's; those around the range come from the
        # file now. Once every byte is inverted, the stored MODBUS value would
        # meet the old range as another CRC, or as none the file ever stored.
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "firmware.bin"), "rb") as f:
            path = self.make("firmware.bin", f.read())
        sumhost.set_value("Algorithms", "REG_DWORD", MASK_MD5_CRC32)
        r = sumhost.run(path, "--auto", "ok", "--block", "0:8", "--results-script", "ctrl-f,rewrite-file,ctrl-f")
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertEqual(r.errors, [], r.stdout)
        done = script_steps(r)
        self.assertEqual([s for s, _ in done], ["ctrl-f", "rewrite-file", "ctrl-f"], r.stdout)
        first = answers(done[0][1]["lines"], "FOUND")
        self.assertEqual(first[0], "FOUND: CRC-16/MODBUS (0x8005) of [0x0...0x8] at 0x9, little-endian (right "
                                   "after the range) (could be chance: about 1 in 590)", first)
        after = answers(done[2][1]["lines"], "FOUND")
        self.assertEqual(after, ["FOUND: " + CHANGED[len("MATCH: "):]])


class IdentifyWrittenForms(Base):
    def test_every_written_form_of_a_check_value(self):
        ibm_sdlc = check_of("CRC-16/IBM-SDLC")
        self.assertEqual(ibm_sdlc, 0x906E)
        name = "CRC-16/IBM-SDLC (0x1021)"
        cases = [
            ("906Eh", "MATCH: 0x906e = " + name),
            ("$906E", "MATCH: 0x906e = " + name),
            ("0x906EU", "MATCH: 0x906e = " + name),
            ("\\x6e\\x90", "MATCH: 0x6e90 = %s, bytes swapped" % name),
            ("CRC: 0x906E", "MATCH: 0x906e = " + name),
            ("MD5: " + MD5, "MATCH: 25f9...4d0b = the MD5 result"),
            (MD5.upper() + "  check.bin", "MATCH: 25f9...4d0b = the MD5 result"),
            ("0x0376E6E7", "MATCH: 0x0376e6e7 = the CRC32 result, CRC-32/MPEG-2"),
            ("not a value", 'MATCH: cannot read "not a value" as a value'),
            ("", "MATCH: the clipboard holds no text"),
        ]
        for clipboard, want in cases:
            with self.subTest(clipboard=clipboard):
                lines, _ = self.step(self.file, "ctrl-i", clipboard=clipboard)
                self.assertIn(want, [unmarked(l) for l in answers(lines, "MATCH")])

    def test_the_block_holds_its_own_checksum_at_its_end(self):
        crc32 = check_of("CRC-32/ISO-HDLC")
        path = self.make("firmware.bin", filler(100, 22) + CHECK + le(crc32, 4) + filler(50, 23))
        lines, _ = self.step(path, "ctrl-i", "--block", "100:112", clipboard="0x%08X" % crc32)
        self.assertIn("MATCH: 0x%08x = CRC-32/ISO-HDLC (0x04c11db7) over [0x64...0x6c], the range less its last "
                      "4 bytes, which hold it (little-endian)" % crc32, answers(lines, "MATCH"))

    def test_families_are_tried_too(self):
        for data, clipboard, want in ((b"Wikipedia", "0x11E60398", "MATCH: 0x11e60398 = ADLER-32"),
                                      (b"abcde", "C8 F0", "MATCH: 0xc8f0 = FLETCHER-16")):
            with self.subTest(want=want):
                path = self.make("family.bin", data)
                lines, _ = self.step(path, "ctrl-i", clipboard=clipboard)
                self.assertIn(want, [unmarked(l) for l in answers(lines, "MATCH")])


class AnswersThatReadWell(Base):
    def test_a_long_answer_is_wrapped_under_its_text_and_ctrl_u_shows_its_values_in_capitals(self):
        r = sumhost.run(self.file, "--auto", "ok", "--clipboard-after-run", "0x906E", "--results-script",
                        "ctrl-f,ctrl-i,ctrl-u")
        self.assertEqual(r.results, [0], r.stdout)
        done = dict(script_steps(r))
        lines = done["ctrl-f"]["lines"]
        start = next(i for i, l in enumerate(lines) if l.strip().startswith("FOUND:"))
        rows = lines[start:]
        indent = " " * (lines[0].index(": ") + 2)
        self.assertGreater(len(rows), 1, r.stdout)
        for row in rows[1:]:
            self.assertTrue(row.startswith(indent) and row[len(indent)] != " ", row)
        # Nothing beyond the width the window shows (about 105 characters here).
        width = max(len(l) for l in rows)
        self.assertLessEqual(width, 110, r.stdout)
        self.assertTrue(answers(lines, "FOUND")[0].startswith("FOUND: no stored checksum: "), r.stdout)
        self.assertIn("MATCH: 0x906e = CRC-16/IBM-SDLC (0x1021) (could be chance: about 1 in 740)",
                      answers(done["ctrl-i"]["lines"], "MATCH"))
        self.assertIn("MATCH: 0x906E = CRC-16/IBM-SDLC (0x1021) (could be chance: about 1 in 740)",
                      answers(done["ctrl-u"]["lines"], "MATCH"))


class AnswerInView(Base):
    """With the default nine results the answer lies below the first screen:
    the window scrolls to it and selects its first line (all its rows); before any key the
    window shows its first line with nothing selected."""

    def test_the_answer_is_scrolled_into_view_and_selected(self):
        for step, clipboard, label in (("ctrl-i", "0x906E", "MATCH"), ("ctrl-f", None, "FOUND")):
            with self.subTest(step=step):
                lines, r = self.step(self.file, step, clipboard=clipboard, mask=None)
                before = [l for l in r.lines if l.startswith("results-view: ")][0]
                self.assertEqual(before, "results-view: first=0 selection=0,0")
                first, selection = view_after(r)
                index = next(i for i, l in enumerate(lines) if l.strip().startswith(label + ":"))
                # The first answer line, every row it is wrapped into.
                last = index
                while last + 1 < len(lines) and lines[last + 1].startswith(" " * 8):
                    last += 1
                self.assertGreater(first, 0, r.stdout)
                self.assertEqual(selection, (line_range(lines, index)[0], line_range(lines, last)[1]), r.stdout)

    def test_a_later_redraw_keeps_the_view(self):
        r = sumhost.run(self.file, "--auto", "ok", "--clipboard-after-run", "0x906E", "--results-script",
                        "ctrl-i,ctrl-u,ctrl-f")
        self.assertEqual(r.results, [0], r.stdout)
        views = [l for l in r.lines if l.startswith("results-view: ")]
        self.assertEqual(len(views), 4, r.stdout)
        first = [int(v.split(" ")[1][len("first="):]) for v in views]
        self.assertGreater(first[1], 0, r.stdout)
        self.assertEqual(first[2], first[1], "Ctrl+U keeps the view")
        a, b = views[2].split("selection=")[1].split(",")
        self.assertEqual(a, b, "a redraw drops the selection")
        done = dict(script_steps(r))
        # The new answer replaces the last one.
        self.assertEqual(answers(done["ctrl-f"]["lines"], "MATCH"), [])
        self.assertTrue(answers(done["ctrl-f"]["lines"], "FOUND"))


if __name__ == "__main__":
    unittest.main()
