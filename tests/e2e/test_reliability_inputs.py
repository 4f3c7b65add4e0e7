"""Hostile input through the whole module: a settings key that cannot be
created, awkward clipboards, over-long and pasted field texts, and every
preset of the catalogue accepted in turn over the nine characters 123456789."""
import concurrent.futures
import unittest

import crc_catalogue
import sumhost
from sumhost import ALGORITHM_BOXES, WIDTH, POLY, INIT, XOROUT, ERROR_TITLE as TITLE

setUpModule = sumhost.own_display
tearDownModule = sumhost.release_display

LABELS = {WIDTH: "cm_width", POLY: "cm_poly", INIT: "cm_init", XOROUT: "cm_xorot"}
MD5_CHECK = "25f9e794323b453885f5181f1b624d0b"  # RFC 1321 digest of 123456789


def only(*boxes):
    """--check arguments ticking exactly `boxes` of the nine."""
    args = []
    for b in ALGORITHM_BOXES:
        args += ["--check", f"{b}={1 if b in boxes else 0}"]
    return args


class Inputs(sumhost.FreshSettings):
    def assert_report(self, r, highlighted):
        """The results window was built, with exactly `highlighted` lines highlighted."""
        self.assertEqual(r.errors, [], r.stdout)
        self.assertIn("--- results", r.lines, r.stdout)
        self.assertEqual(r.values("highlighted"), highlighted, r.stdout)

    # ------------------------------------------------------------ registry

    def test_a_settings_key_that_cannot_be_created_fails_the_run(self):
        r = self.run_host("--volatile-hkcu", "--auto", "ok")
        self.assertEqual(r.errors, ["Sumvane Error: RegCreateKeyEx() failed"])
        self.assertEqual(r.values("dialog-error"), [])
        self.assertNotIn("--- results", r.lines)

    # ------------------------------------------------------------ clipboard

    def test_the_report_is_built_whatever_the_clipboard_holds(self):
        controls = "".join(chr(c) for c in range(1, 32) if c not in (9, 10, 13)) + "\x7f"
        cases = [
            ("empty text", "", []),
            ("511 characters, the result inside blanks", " " * 239 + MD5_CHECK + " " * 240, ["MD5"]),
            ("512 characters, the result inside blanks", " " * 240 + MD5_CHECK + " " * 240, []),
            ("control characters", controls, []),
            ("control characters around the result", "\x01" + MD5_CHECK + "\x1b", []),
        ]
        for label, text, highlighted in cases:
            with self.subTest(label):
                self.assert_report(self.run_host("--clipboard", text, "--auto", "ok", *only(1018)), highlighted)

    def test_a_clipboard_another_process_holds_open_gives_no_reference(self):
        self.assert_report(self.run_host("--clipboard", MD5_CHECK, "--auto", "ok", *only(1018)), ["MD5"])
        with sumhost.ClipboardHolder():
            # The clipboard still holds the MD5 result, but cannot be read.
            self.assert_report(self.run_host("--auto", "ok", *only(1018)), [])
        # Released, it is read again.
        self.assert_report(self.run_host("--auto", "ok", *only(1018)), ["MD5"])

    # --------------------------------------------------------------- dialog

    def test_long_texts_in_each_field(self):
        # Each text is a valid number with leading zeros; 255 characters are
        # taken, anything longer is refused rather than cut to another number.
        numbers = {WIDTH: "040", POLY: "0x04c11db7", INIT: "0xffffffff", XOROUT: "0x0"}
        for field, tail in numbers.items():
            for length in (255, 256, 5000):
                if tail.startswith("0x"):
                    text = "0x" + "0" * (length - len(tail)) + tail[2:]
                else:
                    text = "0" * (length - len(tail)) + tail
                self.assertEqual(len(text), length)
                with self.subTest(field=LABELS[field], length=length):
                    r = self.run_host("--set", f"{field}={text}", "--auto", "ok", *only(1024))
                    if length == 255:
                        self.assertEqual(r.values("dialog-error"), [])
                        self.assert_report(r, [])
                    else:
                        self.assertEqual(r.values("dialog-error"),
                                         [f"{TITLE}: {LABELS[field]}: invalid numeric value"])
                        self.assertNotIn("--- results", r.lines)
                sumhost.reset_settings()

    def test_long_texts_taken_by_the_dialog_load_again(self):
        # What OK stores comes back on the next run, up to the 255 characters
        # the dialog takes; 256 are refused and store nothing.
        defaults = {POLY: "0xedb88320", INIT: "0xffffffff", XOROUT: "0"}
        for field, tail in {POLY: "0x04c11db7", INIT: "0xffff", XOROUT: "0x5"}.items():
            for length in (254, 255, 256):
                text = "0x" + "0" * (length - len(tail)) + tail[2:]
                with self.subTest(field=LABELS[field], length=length):
                    stored = self.run_host("--set", f"{field}={text}", "--auto", "ok", *only(1018))
                    shown = sumhost.dialog_values(self.run_host("--auto", "cancel", "--dump-dialog"))
                    if length < 256:
                        self.assertEqual(stored.values("dialog-error"), [])
                        self.assertEqual(shown[field], text)
                    else:
                        self.assertEqual(stored.values("dialog-error"),
                                         [f"{TITLE}: {LABELS[field]}: invalid numeric value"])
                        self.assertEqual(shown[field], defaults[field])
                sumhost.reset_settings()

    def test_non_digits_pasted_into_the_width_field(self):
        for text in ["abc", "1a", "16 bits", "0x", "+-8", "\u00e916"]:
            with self.subTest(text=text):
                r = self.run_host("--set", f"{WIDTH}={text}", "--auto", "ok")
                self.assertEqual(r.values("dialog-error"), [f"{TITLE}: cm_width: invalid numeric value"])
                self.assertEqual(r.values("dialog-focus"), [str(WIDTH)])
                self.assertNotIn("--- results", r.lines)

    def test_every_preset_accepted_gives_its_check_value(self):
        rows = crc_catalogue.rows()
        self.assertEqual(len(rows), 97)

        def one(row):
            index, name, width, check = row.index, row.name, row.width, row.check
            r = sumhost.run(self.file, "--preset", index, "--auto", "ok", *only(1024))
            return index, name, width, check, r

        # One at a time: with several hosts at once under Wine a results window
        # was at times read back empty.
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            for index, name, width, check, r in pool.map(one, rows):
                with self.subTest(preset=name):
                    self.assertEqual(r.code, 0, r.stdout + r.stderr)
                    self.assertEqual(r.errors, [], r.stdout)
                    self.assertEqual(r.result_values(), {"CRC<T>": sumhost.crc_text(width, check)}, r.stdout)


if __name__ == "__main__":
    unittest.main()
