"""Settings persistence through the development host and the real key
HKCU\\Software\\Orvel\\Sumvane, reset before and after each case."""
import unittest

import sumhost

stored = sumhost.stored


class SettingsCase(sumhost.FreshSettings):
    FILE_NAME = "data.bin"

    def assert_quiet(self, r):
        """The run ended after the selection without computing or reporting."""
        self.assertEqual(r.errors, [], r.stdout)
        self.assertNotIn("--- results", r.lines, r.stdout)

    def assert_computed(self, r):
        """The run went past the selection, computed and showed its results."""
        self.assertEqual(r.errors, [], r.stdout)
        self.assertIn("--- results", r.lines, r.stdout)

    def store(self, values):
        for name, (kind, data) in values.items():
            sumhost.set_value(name, kind, data)
        self.assertEqual(stored(), values)

    def two_runs_without_md2(self, option, values):
        """`values` stored, then two runs in one host with `option`, MD2 unticked
        in each and the dialog dumped; both must end well."""
        self.store(values)
        r = sumhost.run(self.file, option, "--runs", "2", "--auto", "ok", "--check", "MD2=0", "--dump-dialog")
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertEqual(r.results, [0, 0], r.stdout)
        self.assertEqual(r.errors, [], r.stdout)
        return r


class Settings(SettingsCase):
    def test_unchanged_defaults_leave_the_key_without_values(self):
        self.assert_computed(self.run_host("--auto", "ok"))
        self.assertEqual(stored(), {})

    def test_second_invocation_sees_values_changed_between_runs(self):
        self.assert_computed(self.run_host("--auto", "ok"))
        sumhost.set_value("Algorithms", "REG_DWORD", 0)
        self.assert_quiet(self.run_host("--auto", "ok"))
        sumhost.set_value("Algorithms", "REG_DWORD", 4)
        self.assert_computed(self.run_host("--auto", "ok"))

    def test_empty_selection_ends_quietly_and_writes_nothing_more(self):
        self.store({"Algorithms": ("REG_DWORD", "0x0")})
        self.assert_quiet(self.run_host("--auto", "ok"))
        self.assertEqual(stored(), {"Algorithms": ("REG_DWORD", "0x0")})

    def test_stored_values_that_load_as_confirmed_are_not_rewritten(self):
        before = {
            "Algorithms": ("REG_DWORD", "0x0"),
            "CmRefIn": ("REG_DWORD", "0x2"),      # reads as true
            "CmWidth": ("REG_SZ", "16"),          # wrong type, reads as 32
            "CmPoly": ("REG_SZ", "0x04c11db7"),
            "CmRefOut": ("REG_DWORD", "0x0"),
        }
        self.store(before)
        self.assert_quiet(self.run_host("--auto", "ok"))
        self.assertEqual(stored(), before)

    def test_unfit_width_stays_while_the_choice_equals_its_default(self):
        self.store({"Algorithms": ("REG_DWORD", "0x0"), "CmWidth": ("REG_DWORD", "0x64")})
        self.assert_quiet(self.run_host("--auto", "ok"))
        self.assertEqual(stored(), {"Algorithms": ("REG_DWORD", "0x0"), "CmWidth": ("REG_DWORD", "0x64")})

    def test_cancelled_dialog_writes_nothing(self):
        before = {"Algorithms": ("REG_DWORD", "0xffffffff"), "CmRefIn": ("REG_DWORD", "0x2")}
        self.store(before)
        r = self.run_host("--auto", "cancel", "--set", "1025=16", "--set", "1012=0x8005",
                          "--check", "1015=0", "--check", "1016=0")
        self.assert_quiet(r)
        self.assertEqual(stored(), before)

    def test_all_bits_mask_is_written_back_as_nine_bits_after_ok(self):
        self.store({"Algorithms": ("REG_DWORD", "0xffffffff")})
        self.assert_computed(self.run_host("--auto", "ok"))
        self.assertEqual(stored(), {"Algorithms": ("REG_DWORD", "0x1ff")})


class ReadOnlyKey(SettingsCase):
    """A settings key whose access list lets the user read it only
    (sumhost --read-only-settings): the run goes on with what it holds."""

    NOT_SAVED = ("Sumvane: Your choice is used for this run, but it could not be saved: "
                 "the settings key is read-only")
    # CRC-16/MODBUS from the stored width and poly; the default init's low 16 bits are ffff.
    STORED = {"CmWidth": ("REG_DWORD", "0x10"), "CmPoly": ("REG_SZ", "0x8005")}
    MODBUS_CHECK = 0x4B37  # the catalogue's check value over 123456789

    def test_an_unchanged_choice_loses_nothing_and_says_nothing(self):
        self.store(self.STORED)
        r = self.run_host("--read-only-settings", "--auto", "ok")
        self.assert_computed(r)
        self.assertEqual(r.values("message"), [], r.stdout)
        self.assertEqual(r.result_values()["CRC<T>"], sumhost.crc_text(16, self.MODBUS_CHECK), r.stdout)
        self.assertEqual(stored(), self.STORED)

    def test_a_changed_choice_is_used_the_user_is_told_once_a_run_and_the_key_stays(self):
        r = self.two_runs_without_md2("--read-only-settings", self.STORED)
        # Both runs load the stored choice again, are told, and show their results after it.
        self.assertEqual(r.values("dialog").count("1016 MD2=unchecked"), 2, r.stdout)
        self.assertEqual(r.values("dialog").count("1025 cm_width=16"), 2, r.stdout)
        self.assertEqual(r.values("message"), [self.NOT_SAVED, self.NOT_SAVED], r.stdout)
        self.assertEqual(r.lines.count("--- results"), 2, r.stdout)
        first_message = r.lines.index("message: " + self.NOT_SAVED)
        self.assertLess(first_message, r.lines.index("--- results"), r.stdout)
        values = r.result_values()
        self.assertNotIn("MD2", values, r.stdout)
        self.assertEqual(values["CRC<T>"], sumhost.crc_text(16, self.MODBUS_CHECK), r.stdout)
        self.assertEqual(stored(), self.STORED)

    def test_a_key_made_read_only_while_absent_stays_empty(self):
        r = self.run_host("--read-only-settings", "--auto", "ok", "--click", "None", "--check", "MD5=1")
        self.assertEqual(r.values("message"), [self.NOT_SAVED], r.stdout)
        self.assertEqual(list(r.result_values()), ["MD5"], r.stdout)
        self.assertEqual(stored(), {})


class UnreadableKey(SettingsCase):
    """A settings key whose access list lets the user write it only
    (sumhost --unreadable-settings): it cannot be read, so the run goes on
    with the defaults, stores nothing and says so once a run, after OK."""

    UNREADABLE = ("Sumvane: HKCU\\Software\\Orvel\\Sumvane cannot be read: the defaults are used and nothing "
                  "is saved")

    def test_the_defaults_are_shown_used_and_never_stored(self):
        r = self.two_runs_without_md2("--unreadable-settings", ReadOnlyKey.STORED)
        self.assertEqual(r.values("message"), [self.UNREADABLE, self.UNREADABLE], r.stdout)
        # The dialog opens with the defaults, not the stored width 16.
        self.assertEqual(r.values("dialog").count("1025 cm_width=32"), 2, r.stdout)
        told = r.lines.index("message: " + self.UNREADABLE)
        self.assertLess(max(i for i, l in enumerate(r.lines[:told]) if l.startswith("dialog: ")), told, r.stdout)
        self.assertLess(told, r.lines.index("--- results"), r.stdout)
        self.assertEqual(r.lines.count("--- results"), 2, r.stdout)
        values = r.result_values()
        self.assertNotIn("MD2", values, r.stdout)
        self.assertEqual(values["MD5"], "25f9e794323b453885f5181f1b624d0b", r.stdout)
        self.assertEqual(stored(), ReadOnlyKey.STORED)

    def test_a_cancelled_dialog_ends_quietly_as_ever(self):
        r = self.run_host("--unreadable-settings", "--auto", "cancel")
        self.assert_quiet(r)
        self.assertEqual(r.values("message"), [], r.stdout)
        self.assertEqual(stored(), {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
