"""Values read as tools print them, and the value on the clipboard as the
results window opens, end to end through the module.

Expected values come from Python's zlib.crc32 (CRC-32/ISO-HDLC), the
catalogue's published check values, and the tools' own output (gzip -lv,
where the system has it)."""
import os
import shutil
import subprocess
import unittest
import zlib

import crc_catalogue
import sumhost
from sumhost import script_steps

setUpModule = sumhost.own_display
tearDownModule = sumhost.release_display

MASK_MD5_CRC32 = (1 << 2) | (1 << 7)
MD5 = "25f9e794323b453885f5181f1b624d0b"
CRC32 = "03 76 e6 e7 (0000 0011 0111 0110 1110 0110 1110 0111)"
CHECK = b"123456789"


ODDS16 = " (could be chance: about 1 in 710)"


def matches(lines):
    return [l.strip() for l in sumhost.joined_rows(lines) if l.strip().startswith("MATCH:")]


class Base(sumhost.FreshSettings):
    def host(self, *args):
        sumhost.set_value("Algorithms", "REG_DWORD", MASK_MD5_CRC32)
        r = sumhost.run(self.file, "--auto", "ok", *args)
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertNotIn("host-timeout", r.lines)
        self.assertEqual(r.results, [0], r.stdout)
        self.assertEqual(r.errors, [], r.stdout)
        return r

    def identify(self, clipboard):
        r = self.host("--clipboard-after-run", clipboard, "--results-script", "ctrl-i")
        done = script_steps(r)
        self.assertEqual([s for s, _ in done], ["ctrl-i"], r.stdout)
        return matches(done[0][1]["lines"])


class AtOpen(Base):
    def test_a_value_equal_to_a_shown_result_in_another_form_is_one_line(self):
        cases = [
            ("0x0376E6E7", "MATCH: 0x0376e6e7 = the CRC32 result, CRC-32/MPEG-2"),
            ("e7:e6:76:03", "MATCH: 0xe7e67603 = the CRC32 result, CRC-32/MPEG-2, bytes swapped"),
            (str(0x0376E6E7), "MATCH: 0x376e6e7 = the CRC32 result, CRC-32/MPEG-2 (read as decimal)"),
            ("MD5 (check.bin) = " + MD5, "MATCH: 25f9...4d0b = the MD5 result"),
        ]
        for clipboard, line in cases:
            with self.subTest(clipboard):
                r = self.host("--clipboard", clipboard)
                self.assertEqual(matches(r.results_text()), [line])
                self.assertEqual(r.values("highlighted"), [])

    def test_no_such_value_opens_the_window_as_ever(self):
        plain = self.host("--clipboard", "").results_text()
        self.assertEqual(matches(plain), [])
        for clipboard in ("0x1234", "no value here", "d41d8cd98f00b204e9800998ecf8427e"):
            with self.subTest(clipboard):
                self.assertEqual(self.host("--clipboard", clipboard).results_text(), plain)
        # The highlight marks the result: nothing more is said.
        r = self.host("--clipboard", MD5.upper())
        self.assertEqual(r.results_text(), plain)
        self.assertEqual(r.values("highlighted"), ["MD5"])

    def test_the_line_names_the_crc_for_copy_model_and_use_as_crct(self):
        r = self.host("--clipboard", "0x0376E6E7", "--results-script", "menu-copy-model,menu-use-crct")
        done = script_steps(r)
        self.assertEqual([s for s, _ in done], ["menu-copy-model", "menu-use-crct"], r.stdout)
        mpeg2 = {row.name: row for row in crc_catalogue.rows()}["CRC-32/MPEG-2"]
        self.assertEqual(len(done[0][1]["clipboard"]), 1, r.stdout)
        model = done[0][1]["clipboard"][0]
        self.assertIn('name="CRC-32/MPEG-2"', model)
        self.assertIn("check=0x%08x" % mpeg2.check, model)
        self.assertEqual(done[1][1]["lines"][-1], "CRC<T>: set for the next run to CRC-32/MPEG-2 (0x04c11db7)")


class Forms(Base):
    def test_decimal_and_binary_and_checksum_file_lines(self):
        iso = zlib.crc32(CHECK)
        modbus = {row.name: row for row in crc_catalogue.rows()}["CRC-16/MODBUS"].check
        cases = [
            ("crc=%d" % iso, ["MATCH: 0x%08x = CRC-32/ISO-HDLC (0x04c11db7) (read as decimal)" % iso]),
            # A 16-bit hit is compared with 56 candidates of 2 bytes in both
            # byte orders: the odds' mark says so.
            ("0b" + format(modbus, "016b"),
             ["MATCH: 0x%04x = CRC-16/MODBUS (0x8005) (read as binary)%s" % (modbus, ODDS16)]),
            ("%04x  check.bin" % modbus, ["MATCH: 0x%04x = CRC-16/MODBUS (0x8005)%s" % (modbus, ODDS16)]),
            ("check.bin %08X" % iso, ["MATCH: 0x%08x = CRC-32/ISO-HDLC (0x04c11db7)" % iso]),
            ("00000000: %04x  K7" % modbus,
             ["MATCH: 0x%04x = CRC-16/MODBUS (0x8005) (the bytes after the dump's offset 0x0)%s" % (modbus, ODDS16)]),
            ("12 34 5", ['MATCH: cannot read "12 34 5" as a value']),
        ]
        for clipboard, want in cases:
            with self.subTest(clipboard):
                self.assertEqual(self.identify(clipboard), want)

    @unittest.skipUnless(shutil.which("gzip"), "needs gzip")
    def test_a_gzip_listing_line_tries_each_number(self):
        data = self.make("data.txt", CHECK)
        os.utime(data, (1700000000, 1700000000))  # the listing's date: the same line every run
        subprocess.run(["gzip", "-kf", data], check=True)
        listing = subprocess.run(["gzip", "-lv", data + ".gz"], check=True, capture_output=True, text=True)
        line = listing.stdout.splitlines()[1]
        iso = zlib.crc32(CHECK)
        self.assertIn("%08x" % iso, line)
        # Its small numbers (sizes) can meet 8-bit checksums by chance; the
        # CRC's line comes first, as its number does.
        got = self.identify(line)
        self.assertRegex(got[0], r"^MATCH: 0x%08x = CRC-32/ISO-HDLC \(0x04c11db7\) \(the first of \d numbers\)$" % iso)


class Busy(Base):
    def test_a_busy_clipboard_is_its_own_answer(self):
        with sumhost.ClipboardHolder():
            r = self.host("--results-script", "ctrl-i")
        done = script_steps(r)
        self.assertEqual(matches(done[0][1]["lines"]),
                         ["MATCH: the clipboard is in use by another program; try again"])


if __name__ == "__main__":
    unittest.main()
