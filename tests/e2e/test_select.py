"""The selection dialog through the development host: what it shows, how the
preset list follows the fields, the colour rule, the checks behind OK and what
OK and Cancel leave in the registry."""
import re
import unittest

import sumhost
from sumhost import ALGORITHM_BOXES, WIDTH, POLY, INIT, REFIN, REFOUT, XOROUT, PRESETS, CONTROL_NAMES, \
    ERROR_TITLE as TITLE

setUpModule = sumhost.own_display
tearDownModule = sumhost.release_display


control = sumhost.control_id
dialog = sumhost.dialog_values


def preset_text(run):
    """The chosen row's text in the preset list's `dialog:` line; None when no row is chosen."""
    [line] = [v for v in run.values("dialog") if v.startswith(f"{PRESETS}=")]
    row, _, text = line.split("=", 1)[1].partition(" ")
    if (row == "-1") != (text == ""):
        raise AssertionError(f"row and text disagree: {line!r}")
    return text or None


def red(run):
    return sorted(control(v) for v in run.values("dialog-red"))


def sets(**fields):
    """--set arguments, in the order given, from width=..., poly=... names."""
    ids = {"width": WIDTH, "poly": POLY, "init": INIT, "xorout": XOROUT}
    args = []
    for name, text in fields.items():
        args += ["--set", f"{ids[name]}={text}"]
    return args


def stored():
    """name -> data of the values in the settings key ({} when there is none)."""
    return {name: data for name, (_, data) in (sumhost.stored() or {}).items()}


class SelectDialogCase(sumhost.TempFiles):
    def setUp(self):
        super().setUp()
        sumhost.reset_settings()
        self.file = self.make("check.bin", b"123456789")

    def run_host(self, *args):
        r = sumhost.run(self.file, *args)
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        return r


class Opening(SelectDialogCase):
    def test_defaults(self):
        r = self.run_host("--dump-dialog", "--auto", "cancel")
        d = dialog(r)
        for box in ALGORITHM_BOXES:
            self.assertEqual(d[box], "checked", box)
        self.assertEqual((d[WIDTH], d[POLY], d[INIT], d[XOROUT]), ("32", "0xedb88320", "0xffffffff", "0"))
        self.assertEqual((d[REFIN], d[REFOUT]), ("checked", "checked"))
        self.assertEqual(d[PRESETS], "-1")
        self.assertEqual(red(r), [])
        self.assertEqual(r.results, [0])
        self.assertEqual(r.values("dialog-error"), [])

    def test_stored_masks_tick_the_low_nine_boxes(self):
        cases = [("0", set()), ("0xFFFFFFFF", set(ALGORITHM_BOXES)), ("0x305", {1016, 1018, 1024})]
        for mask, ticked in cases:
            with self.subTest(mask=mask):
                sumhost.reset_settings()
                sumhost.set_value("Algorithms", "REG_DWORD", mask)
                d = dialog(self.run_host("--dump-dialog", "--auto", "cancel"))
                self.assertEqual({b for b in ALGORITHM_BOXES if d[b] == "checked"}, ticked)

    def test_stored_texts_are_shown_as_stored_and_unfit_ones_red(self):
        sumhost.set_value("CmWidth", "REG_DWORD", 16)
        sumhost.set_value("CmPoly", "REG_SZ", "0X8005")
        sumhost.set_value("CmInit", "REG_SZ", "65535")
        sumhost.set_value("CmXorOut", "REG_SZ", "nothing")
        r = self.run_host("--dump-dialog", "--auto", "cancel")
        d = dialog(r)
        self.assertEqual((d[WIDTH], d[POLY], d[INIT], d[XOROUT]), ("16", "0X8005", "65535", "nothing"))
        self.assertEqual(red(r), [XOROUT])
        self.assertEqual(d[PRESETS], "-1")


class PresetList(SelectDialogCase):
    def test_list_follows_the_fields(self):
        mpeg2 = ["--set", "1025=32", "--check", "1014=0", "--check", "1015=0", "--set", "1013=0xffffffff",
                 "--set", "1026=0"]
        cases = [
            ("init 0 moves to ARC", ["--preset", 52, "--set", "1013=0"], 34),
            ("refin and refout off move to UMTS", ["--preset", 34, "--check", "1014=0", "--check", "1015=0"], 62),
            ("upper-case hex", mpeg2 + ["--set", "1012=0X04C11DB7"], 87),
            ("decimal poly", mpeg2 + ["--set", "1012=79764919"], 87),
            ("octal init of zero, decimal xorout", mpeg2 + ["--set", "1012=0x04c11db7", "--set", "1013=00",
                                                           "--set", "1026=4294967295"], 82),
            ("boxes on and xorout all ones", mpeg2 + ["--set", "1012=0x04c11db7", "--check", "1014=1",
                                                     "--check", "1015=1", "--set", "1026=0xffffffff"], 84),
            ("width-16 poly no row has", ["--preset", 52, "--set", "1012=0x1234"], -1),
            ("width outside 8..64", ["--preset", 52, "--set", "1025=65"], -1),
            ("empty poly", ["--preset", 52, "--set", "1012="], -1),
            ("non-numeric init", ["--preset", 52, "--set", "1013=ffff"], -1),
        ]
        for name, args, expected in cases:
            with self.subTest(name):
                r = self.run_host(*args, "--dump-dialog", "--auto", "cancel")
                self.assertEqual(dialog(r)[PRESETS], str(expected))
                self.assertEqual(preset_text(r) is None, expected == -1)

    def test_choosing_a_row_fills_its_six_values_as_stored(self):
        cases = [
            (52, "CRC-16/MODBUS (0x8005)", ("16", "0x8005", "0xffff", "checked", "checked", "0x0000")),
            (0, "CRC-8/AUTOSAR (0x2f)", ("8", "0x2f", "0xff", "unchecked", "unchecked", "0xff")),
            (28, "CRC-12/UMTS (0x80f)", ("12", "0x80f", "0x000", "unchecked", "checked", "0x000")),
            (67, "CRC-24/BLE (0x00065b)", ("24", "0x00065b", "0x555555", "checked", "checked", "0x000000")),
            (96, "CRC-64/XZ (0x42f0e1eba9ea3693)",
             ("64", "0x42f0e1eba9ea3693", "0xffffffffffffffff", "checked", "checked", "0xffffffffffffffff")),
        ]
        for row, text, values in cases:
            with self.subTest(row=row):
                r = self.run_host("--preset", row, "--dump-dialog", "--auto", "cancel")
                d = dialog(r)
                self.assertEqual((d[WIDTH], d[POLY], d[INIT], d[REFIN], d[REFOUT], d[XOROUT]), values)
                self.assertEqual(d[PRESETS], str(row))
                self.assertEqual(preset_text(r), text)
                self.assertEqual(red(r), [])


class ColourRule(SelectDialogCase):
    def test_unfit_fields_draw_red(self):
        cases = [
            (sets(width="7", poly="0x100", init="", xorout="zz"), [WIDTH, INIT, XOROUT]),
            # A poly too wide for the width is drawn normally; init and xorout are never compared.
            (sets(width="8", poly="0x100", init="0x1ffffffff", xorout="-1"), []),
            (sets(width="65", poly="0"), [WIDTH, POLY]),
            (sets(width="", poly="   ", init=" 0x10 ", xorout="0x"), [WIDTH, POLY, XOROUT]),
            (sets(width="64", poly="0xffffffffffffffff", init="010", xorout="08"), [XOROUT]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(red(self.run_host(*args, "--dump-dialog", "--auto", "cancel")), sorted(expected))


class OkChecks(SelectDialogCase):
    def test_a_refused_ok_through_the_dialog(self):
        # The eleven checks and their order are a table of the native tests
        # (tests/native/crc_fields_test.cpp); here one refusal through the
        # module: the message box, the focus, nothing stored, no results.
        cases = [
            # CRC<T> unticked does not exempt its fields
            (["--check", "1024=0"] + sets(poly="0"), "cm_poly should not be 0", POLY),
        ]
        for args, message, focus in cases:
            with self.subTest(args=args):
                r = self.run_host(*args, "--auto", "ok")
                self.assertEqual(r.values("dialog-error"), [f"{TITLE}: {message}"])
                self.assertEqual(r.values("dialog-focus"), [str(focus)])
                self.assertEqual(r.results, [0])
                self.assertEqual(r.errors, [])
                self.assertNotIn("--- results", r.lines)
        self.assertEqual(stored(), {}, "a refused OK wrote settings")

    def test_accepted_texts_are_stored_trimmed_and_as_typed(self):
        cases = [
            (sets(width="16", poly="  0x8005  ", init="0xffff", xorout="0"),
             {"CmWidth": "0x10", "CmPoly": "0x8005", "CmInit": "0xffff"}),
            (sets(init="0x1ffffffff"), {"CmInit": "0x1ffffffff"}),
            (sets(width="64", poly="0xFFFFFFFFFFFFFFFF", xorout="-1"),
             {"CmWidth": "0x40", "CmPoly": "0xFFFFFFFFFFFFFFFF", "CmXorOut": "-1"}),
            (sets(width="8", poly="255", init="0377"), {"CmWidth": "0x8", "CmPoly": "255", "CmInit": "0377"}),
        ]
        for args, values in cases:
            with self.subTest(args=args):
                sumhost.reset_settings()
                # "None" keeps the run from computing: only the dialog's result matters here.
                r = self.run_host(*args, "--click", "1030", "--auto", "ok")
                self.assertEqual(r.values("dialog-error"), [])
                self.assertEqual(r.errors, [])
                self.assertEqual(r.results, [0])
                s = stored()
                for name, data in values.items():
                    self.assertEqual(s.get(name), data, name)


class AllAndNone(SelectDialogCase):
    def test_buttons_touch_only_the_nine_boxes(self):
        cases = [
            (["--click", "1030"], set(), "checked"),
            (["--check", "1014=0", "--check", "1015=0", "--click", "1030", "--click", "1029"],
             set(ALGORITHM_BOXES), "unchecked"),
            (["--click", "1030", "--check", "1018=1"], {1018}, "checked"),
        ]
        for args, ticked, reflection in cases:
            with self.subTest(args=args):
                d = dialog(self.run_host(*args, "--dump-dialog", "--auto", "cancel"))
                self.assertEqual({b for b in ALGORITHM_BOXES if d[b] == "checked"}, ticked)
                self.assertEqual((d[REFIN], d[REFOUT]), (reflection, reflection))

    def test_none_then_ok_stores_zero_and_computes_nothing(self):
        r = self.run_host("--click", "1030", "--auto", "ok")
        self.assertEqual(r.results, [0])
        self.assertEqual(r.errors, [])
        self.assertNotIn("--- results", r.lines)
        self.assertEqual(stored(), {"Algorithms": "0x0"})

    def test_high_mask_bits_are_dropped_on_ok(self):
        sumhost.set_value("Algorithms", "REG_DWORD", "0xFFFFFFFF")
        self.run_host("--auto", "ok")
        self.assertEqual(stored().get("Algorithms"), "0x1ff")


class ControlNames(SelectDialogCase):
    """Controls named by their labels act as the same controls given by id."""

    def test_names_act_as_ids(self):
        cases = [
            # Letter case aside, the accelerator's '&' dropped, the first word of a long label.
            (["--click", "none", "--check", "md5=1", "--check", "CRC32=1"], ["--click", "1030", "--check", "1018=1",
                                                                           "--check", "1023=1"]),
            (["--check", "CRC<T>=0", "--check", "Cm_RefIn=0", "--set", "cm_poly=0x8005", "--set", "CM_WIDTH=16"],
             ["--check", "1024=0", "--check", "1014=0", "--set", "1012=0x8005", "--set", "1025=16"]),
            (["--set", "cm_init=0", "--set", "cm_xorot=7", "--check", "cm_refot=0", "--click", "All"],
             ["--set", "1013=0", "--set", "1026=7", "--check", "1015=0", "--click", "1029"]),
        ]
        for names, ids in cases:
            with self.subTest(names=names):
                by_name = self.run_host(*names, "--dump-dialog", "--auto", "cancel")
                by_id = self.run_host(*ids, "--dump-dialog", "--auto", "cancel")
                self.assertEqual(by_name.values("dialog"), by_id.values("dialog"))
                self.assertEqual(by_name.values("dialog-missing"), [])

    def test_cancel_by_name_and_an_unknown_name(self):
        r = self.run_host("--check", "MD6=1", "--click", "cancel", "--auto", "ok")
        self.assertEqual(r.values("dialog-missing"), ["MD6"])
        self.assertIn("no control named MD6", r.stderr)
        self.assertNotIn("--- results", r.lines)
        self.assertEqual(stored(), {})


class Cancelling(SelectDialogCase):
    def test_cancel_writes_nothing(self):
        edits = sets(width="16", poly="0x8005") + ["--click", "1030", "--check", "1014=0"]
        for args in (edits + ["--auto", "cancel"], edits + ["--click", "2", "--auto", "ok"]):
            with self.subTest(args=args):
                sumhost.reset_settings()
                sumhost.set_value("CmPoly", "REG_SZ", "0x1021")
                r = self.run_host(*args)
                self.assertEqual(r.results, [0])
                self.assertEqual(r.errors, [])
                self.assertNotIn("--- results", r.lines)
                self.assertEqual(stored(), {"CmPoly": "0x1021"})
                d = dialog(self.run_host("--dump-dialog", "--auto", "cancel"))
                self.assertEqual((d[WIDTH], d[POLY], d[REFIN]), ("32", "0x1021", "checked"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
