"""Ranges above 8192 bytes through sumhost.exe: hashed behind the progress
dialog, cancelled from it, refused when the file is shorter than the range,
or failed by a file cut during the run."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crc_catalogue  # noqa: E402
import sumhost  # noqa: E402

MODIFIED = "Sumvane Error: It looks like the file was modified in the background"
SHORTER = "Sumvane Error: The file is shorter than the range (10000 bytes)"
BIG = 64 << 20



def reflect(value, width):
    out = 0
    for _ in range(width):
        out = (out << 1) | (value & 1)
        value >>= 1
    return out


def crc_model(data, width, poly, init, refin, refout, xorout):
    """The Rocksoft model CRC (width 8 to 64), table-driven, one lookup per byte."""
    mask = (1 << width) - 1
    table = []
    if refin:
        rpoly = reflect(poly, width)
        for i in range(256):
            c = i
            for _ in range(8):
                c = (c >> 1) ^ rpoly if c & 1 else c >> 1
            table.append(c)
        crc = reflect(init, width)
        for b in data:
            crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
        if not refout:
            crc = reflect(crc, width)
    else:
        top = 1 << (width - 1)
        for i in range(256):
            c = i << (width - 8)
            for _ in range(8):
                c = ((c << 1) ^ poly) & mask if c & top else (c << 1) & mask
            table.append(c)
        crc = init
        shift = width - 8
        for b in data:
            crc = ((crc << 8) & mask) ^ table[((crc >> shift) ^ b) & 0xFF]
        if refout:
            crc = reflect(crc, width)
    return crc ^ xorout


def crc_value(text):
    """The number of a CRC result text: hex byte groups, then the bits in parentheses."""
    hex_part, bits = text.split(" (", 1)
    value = int(hex_part.replace(" ", ""), 16)
    if int(bits.rstrip(")").replace(" ", ""), 2) != value:
        raise AssertionError("hex and bits disagree in %r" % text)
    return value


def tool_digest(command, path):
    out = subprocess.run(command + [path], capture_output=True, text=True, check=True).stdout
    return out.split()[0].lower()


def nettle_digest(algorithm, path):
    # "PATH: hex hex ... NAME"
    out = subprocess.run(["nettle-hash", "-a", algorithm, path], capture_output=True, text=True,
                         check=True).stdout
    return "".join(out.rsplit(": ", 1)[1].split()[:-1]).lower()


class ReferenceModel(unittest.TestCase):
    """The reference CRC used below gives the catalogue's check values."""

    def test_catalogue_check_values(self):
        rows = crc_catalogue.rows()
        self.assertEqual(len(rows), 97)
        for r in rows:
            with self.subTest(r.name):
                got = crc_model(b"123456789", r.width, int(r.poly, 16), int(r.init, 16),
                                r.refin, r.refout, int(r.xorout, 16))
                self.assertEqual(got, r.check)


class BackgroundRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="sumvane-bg-")
        cls.big = os.path.join(cls._dir.name, "random64.bin")
        with open(cls.big, "wb") as f:
            f.write(os.urandom(BIG))
        cls.small = os.path.join(cls._dir.name, "ten-thousand.bin")
        with open(cls.small, "wb") as f:
            f.write(bytes(i % 251 for i in range(10000)))

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def setUp(self):
        sumhost.reset_settings()

    def assertQuiet(self, r):
        """Nothing shown, nothing reported, 0 returned, the host itself fine."""
        self.assertEqual(r.code, 0, r.stderr)
        self.assertNotIn("--- results", r.lines)
        self.assertEqual(r.errors, [])
        self.assertNotIn("host-timeout", r.lines)

    def test_large_range_equals_the_published_tools(self):
        r = sumhost.run(self.big, "--auto", "ok")
        self.assertEqual(r.code, 0, r.stderr)
        self.assertEqual(r.errors, [])
        self.assertEqual(r.results, [0])
        got = r.result_values()
        expected = {
            "MD2": nettle_digest("md2", self.big),
            "MD4": nettle_digest("md4", self.big),
            "MD5": tool_digest(["md5sum"], self.big),
            "SHA1": tool_digest(["sha1sum"], self.big),
            "SHA256": tool_digest(["sha256sum"], self.big),
            "SHA384": tool_digest(["sha384sum"], self.big),
            "SHA512": tool_digest(["sha512sum"], self.big),
        }
        for label, value in expected.items():
            with self.subTest(label):
                self.assertEqual(got.get(label), value)
        with open(self.big, "rb") as f:
            data = f.read()
        # CRC32 is CRC-32/MPEG-2; CRC<T> has the default parameters.
        with self.subTest("CRC32"):
            self.assertEqual(crc_value(got["CRC32"]),
                             crc_model(data, 32, 0x04C11DB7, 0xFFFFFFFF, False, False, 0))
        with self.subTest("CRC<T>"):
            self.assertEqual(crc_value(got["CRC<T>"]),
                             crc_model(data, 32, 0xEDB88320, 0xFFFFFFFF, True, True, 0))

    def test_progress_text_counts_up_to_done(self):
        r = sumhost.run(self.big, "--auto", "ok", "--dump-progress")
        self.assertEqual(r.code, 0, r.stderr)
        self.assertEqual(r.errors, [])
        texts = r.values("progress")
        self.assertTrue(texts)
        percents = []
        for t in texts:
            m = re.fullmatch(r"\((\d+)% done\)", t)
            self.assertIsNotNone(m, t)
            percents.append(int(m.group(1)))
        self.assertEqual(percents, sorted(percents))
        self.assertLessEqual(percents[-1], 100)
        self.assertEqual(texts[-1], "(100% done)")
        self.assertIn("--- results", r.lines)
        self.assertEqual(r.results, [0])

    def test_cancel_shows_nothing_reports_nothing(self):
        for way in ("button", "escape", "close"):
            with self.subTest(way):
                r = sumhost.run(self.big, "--auto", "ok", "--cancel-progress-by", way, "--dump-progress")
                self.assertQuiet(r)
                self.assertEqual(r.results, [0])
                self.assertNotIn("(100% done)", r.values("progress"))

    def test_cancel_part_way(self):
        r = sumhost.run(self.big, "--auto", "ok", "--cancel-progress-after", "10", "--dump-progress")
        self.assertQuiet(r)
        self.assertEqual(r.results, [0])
        self.assertNotIn("(100% done)", r.values("progress"))

    def test_cancel_and_rerun_fifty_times_leaves_nothing_behind(self):
        r = sumhost.run(self.big, "--auto", "ok", "--cancel-progress", "--runs", "50", "--stats", timeout=1200)
        self.assertQuiet(r)
        self.assertEqual(r.results, [0] * 50)
        stats = r.values("stats")
        self.assertEqual(len(stats), 50)
        # Counted from the end of the first run, which loads what the process
        # keeps (common controls, fonts).
        self.assertEqual(stats[-1], stats[0])

    def test_range_the_file_cannot_supply_is_refused_before_the_run(self):
        for name, block in [("longer than the file", "0:0:20000"), ("starting beyond the end", "20000:30000:10001")]:
            with self.subTest(name):
                r = sumhost.run(self.small, "--auto", "ok", "--block-raw", block, "--dump-progress")
                self.assertEqual(r.code, 0, r.stderr)
                self.assertEqual(r.errors, [SHORTER])
                self.assertEqual(r.values("progress"), [])
                self.assertNotIn("--- results", r.lines)
                self.assertEqual(r.results, [0])

    def test_file_cut_during_the_run(self):
        # Sparse, and long enough that the cut at 1 % comes long before the end.
        path = os.path.join(self._dir.name, "cut.bin")
        with open(path, "wb") as f:
            f.truncate(256 << 20)
        r = sumhost.run(path, "--auto", "ok", "--truncate-at-percent", "1", "--dump-progress")
        self.assertEqual(r.code, 0, r.stderr)
        self.assertEqual(r.errors, [MODIFIED])
        self.assertTrue(r.values("progress"))
        self.assertNotIn("(100% done)", r.values("progress"))
        self.assertNotIn("--- results", r.lines)
        self.assertEqual(r.results, [0])
        self.assertEqual(os.path.getsize(path), 0)


if __name__ == "__main__":
    unittest.main()
