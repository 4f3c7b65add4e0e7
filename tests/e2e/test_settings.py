"""Settings persistence through the development host and the real key
HKCU\\Software\\Orvel\\Sumvane, reset before and after each case."""
import unittest

import sumhost

stored = sumhost.stored


class Settings(sumhost.FreshSettings):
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
