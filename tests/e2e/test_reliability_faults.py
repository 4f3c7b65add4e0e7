"""Hostile host records and files that fail under the module: each case ends
with its message (or its quiet end, or its results), and repeated in one
process it leaves no handle, thread or window behind."""
import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import soak_plan  # noqa: E402
import sumhost  # noqa: E402
from soak_plan import MD5_ONLY, MODIFIED, shorter  # noqa: E402

NOT_OPENED = "Sumvane Error: Could not open input file"
NOT_REGULAR = "Sumvane Error: Not a regular file"
READ_FAILED = "Sumvane Error: ReadFile() failed"
EMPTY_RANGE = "Sumvane Error: Nothing to hash: the range is empty"
REPEATS = 3
BIG = 8 << 20


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class FaultCase(sumhost.CleanSettings):
    """Runs a fault invocation REPEATS times after a warm-up in one process."""

    def setUp(self):
        super().setUp()
        self.check = self.make("check.bin", b"123456789")
        self.large = self.make("large.bin", bytes(i % 251 for i in range(20000)))

    def warm_up(self):
        # What the process loads once: the results window, the progress dialog,
        # an error message.
        return ["--click %d %s" % (soak_plan.ALL, self.check),
                "%s --cancel-progress %s" % (MD5_ONLY, self.large),
                self.make("empty.bin", b"")]

    def run_fault(self, lines, *args):
        """The fault invocations' Invocation list; checks that none left anything
        behind (the counts stay those after the first of them)."""
        warm = self.warm_up()
        r = soak_plan.run_plan(warm + lines, os.path.join(self.dir, "plan.txt"), "--auto", "ok", "--stats", *args)
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertNotIn("host-timeout", r.lines)
        invs = soak_plan.split(r)
        self.assertEqual(len(invs), len(warm) + len(lines), r.stdout)
        warmed = invs[len(warm) - 1].stats
        faults = invs[len(warm):]
        # Counted from the first fault run: the host's own first write to a
        # file, like the module's first message box, loads what Wine keeps.
        first = faults[0].stats
        self.assertEqual(first[1:], warmed[1:])
        for inv in faults:
            self.assertEqual(inv.result, 0, inv.lines)
            self.assertEqual(inv.stats, first, inv.lines)
            self.assertEqual(inv.values("host"), [], inv.lines)
        return faults

    def assertEnds(self, inv, error=None, md5=None):
        if error:
            self.assertEqual(inv.errors, [error], inv.lines)
            self.assertFalse(inv.shown, inv.lines)
        else:
            self.assertEqual(inv.errors, [], inv.lines)
            self.assertTrue(inv.shown, inv.lines)
            self.assertEqual(inv.md5(), md5)


class HostRecords(FaultCase):
    def test_path_field_without_terminating_zero_opens_nothing(self):
        # The 260 bytes name an existing file, and so do their first 259: a
        # module that read past the field or cut it short would hash one.
        folder = os.path.join(self.dir, "p")
        os.makedirs(folder)
        stem = windows_path(folder) + "\\"
        name = "n" * (260 - len(stem))
        for n in (name, name[:-1]):
            with open(os.path.join(folder, n), "wb") as f:
                f.write(b"123456789")
        full = stem + name
        self.assertEqual(len(full), 260)
        cases = [("--fill-path", []), ("--fill-path-text", [full])]
        for option, value in cases:
            with self.subTest(option):
                line = " ".join([MD5_ONLY, option] + ['"%s"' % v for v in value] + [self.check])
                for inv in self.run_fault([line] * REPEATS):
                    self.assertEnds(inv, NOT_OPENED)

    def test_block_fields(self):
        tiny = self.make("fifty.bin", bytes(range(50)))
        with open(self.large, "rb") as f:
            data = f.read()
        cases = [
            # (name, file, --block-raw, error or None, MD5 of the results)
            # The size is asked before any seek, which could not reach these.
            ("start at 2^63", tiny, "0x8000000000000000:0x8000000000000000:1", shorter(50), None),
            ("start and end near 2^64", tiny, "0xfffffffffffffff0:0xffffffffffffffff:0x20", shorter(50), None),
            ("start past the end, small", tiny, "100:200:101", shorter(50), None),
            ("start far past the end, small", tiny, "0x100000005:0x100000005:0x20", shorter(50), None),
            ("range past the end, small", tiny, "40:40:0x20", shorter(50), None),
            ("range past the end, large", self.large, "0:0:30000", shorter(20000), None),
            ("start past the end, large", self.large, "20000:40000:20001", shorter(20000), None),
            ("length 2^64-1", self.large, "0:0:0xffffffffffffffff", shorter(20000), None),
            # start + length wraps past 2^64 to an offset inside the file.
            ("start + length wraps", self.large, "0x10:0x10:0xfffffffffffffff8", shorter(20000), None),
            # The ends only choose the start: one end wraps, the length is the host's.
            ("ends on both sides of 2^64", self.large, "0xffffffffffffffff:0x10:0x20", None,
             hashlib.md5(data[0x10:0x30]).hexdigest()),
        ]
        for name, path, block, error, md5 in cases:
            with self.subTest(name):
                line = "%s --block-raw %s %s" % (MD5_ONLY, block, path)
                for inv in self.run_fault([line] * REPEATS):
                    self.assertEnds(inv, error, md5)

    def test_error_request_refused_is_ignored(self):
        missing = os.path.join(self.dir, "missing.bin")
        cases = [("missing file", "%s --size 9 %s" % (MD5_ONLY, missing), NOT_OPENED),
                 ("empty file", self.make("e.bin", b""), soak_plan.EMPTY)]
        for name, line, error in cases:
            with self.subTest(name):
                for inv in self.run_fault([line] * REPEATS, "--error-result", 1):
                    self.assertEnds(inv, error)


class TheFile(FaultCase):
    def big_files(self, count):
        data = os.urandom(BIG)
        return [self.make("big%d.bin" % i, data) for i in range(count)], hashlib.md5(data).hexdigest()

    def test_file_gone_locked_or_a_folder(self):
        folder = os.path.join(self.dir, "folder")
        os.makedirs(folder)
        gone = [self.make("gone%d.bin" % i, b"123456789") for i in range(REPEATS)]
        cases = [
            ("deleted between report and open", ["%s --delete-before-open %s" % (MD5_ONLY, p) for p in gone]),
            ("locked without read sharing", ["%s --lock-file %s" % (MD5_ONLY, self.check)] * REPEATS),
            ("a folder", ["%s --size 100 %s" % (MD5_ONLY, folder)] * REPEATS),
        ]
        for name, lines in cases:
            with self.subTest(name):
                for inv in self.run_fault(lines):
                    self.assertEnds(inv, NOT_OPENED)
        for p in gone:
            self.assertFalse(os.path.exists(p))
        self.assertTrue(os.path.exists(self.check))

    def test_not_a_regular_file(self):
        # A FIFO with a writer that has sent bytes, and two devices, through
        # Wine's view of the Unix folders; the host reports a size for each.
        fifo = os.path.join(self.dir, "fifo")
        os.mkfifo(fifo)
        writer = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
        try:
            os.write(writer, b"123456789")
            for path in (fifo, "/dev/zero", "/dev/null"):
                with self.subTest(path):
                    for inv in self.run_fault(["%s --size 100 %s" % (MD5_ONLY, path)] * REPEATS):
                        self.assertEnds(inv, NOT_REGULAR)
            # Refused before anything was read: the FIFO still holds what was sent.
            self.assertEqual(os.read(writer, 100), b"123456789")
        finally:
            os.close(writer)

    def test_reads_that_fail(self):
        # A sysfs attribute of 4096 bytes on disk whose every read fails
        # (EINVAL: the loopback device has no link speed).
        speed = "/sys/class/net/lo/speed"
        try:
            with open(speed, "rb") as f:
                f.read(1)
            self.skipTest(speed + " reads")
        except FileNotFoundError:
            self.skipTest("no " + speed)
        except OSError:
            pass
        self.assertEqual(os.path.getsize(speed), 4096)
        line = "%s --size 4096 %s" % (MD5_ONLY, speed)
        for inv in self.run_fault([line] * REPEATS):
            self.assertEnds(inv, READ_FAILED)

    def test_file_of_zero_bytes_on_disk(self):
        # Wine's view of the memory file of a process opens and positions, but
        # its size on disk is 0 whatever the host reports.
        cases = [("small range", "0:0:100"), ("background range", "0:0:20000")]
        for name, block in cases:
            with self.subTest(name):
                line = "%s --size 100000 --block-raw %s /proc/self/mem" % (MD5_ONLY, block)
                for inv in self.run_fault([line] * REPEATS):
                    self.assertEnds(inv, shorter(0))

    def test_file_that_shrinks_during_the_run(self):
        files, _ = self.big_files(REPEATS)
        for inv in self.run_fault(["%s --truncate-at-percent 5 %s" % (MD5_ONLY, p) for p in files]):
            self.assertEnds(inv, MODIFIED)

    def test_file_that_grows_during_the_run(self):
        files, _ = self.big_files(REPEATS)
        for inv in self.run_fault(["%s --grow-at-percent 5 %s" % (MD5_ONLY, p) for p in files]):
            # Written to during the pass: its size and write time changed, and
            # nothing tells whether the bytes of the range did too.
            self.assertEnds(inv, MODIFIED)
        for p in files:
            self.assertGreater(os.path.getsize(p), BIG)

    def test_file_rewritten_in_place_during_the_run(self):
        # 64 MiB of random bytes whose first and last MiB become zeros at 30 %,
        # the size kept: the bytes read are half of each version. MD2, slow,
        # keeps the pass going long after the write. No digest is shown.
        mib = 1 << 20
        data = os.urandom(64 * mib)
        path = self.make("rewritten.bin", data)
        r = sumhost.run(path, "--auto", "ok", "--click", soak_plan.NONE, "--check", "%d=1" % soak_plan.MD5_BOX,
                        "--check", "MD2=1", "--rewrite-file-at-percent", "30", "--dump-progress")
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertEqual(r.errors, [MODIFIED], r.stdout)
        self.assertNotIn("--- results", r.lines)
        self.assertFalse([l for l in r.lines if l.startswith("host")], r.stdout)
        self.assertIn("progress: (30% done)", r.lines)
        with open(path, "rb") as f:
            now = f.read()
        self.assertEqual(len(now), len(data))
        self.assertEqual(now, bytes(mib) + data[mib:-mib] + bytes(mib))

    def test_range_against_the_file_on_disk(self):
        data = bytes(range(50))
        tiny = self.make("fifty.bin", data)
        one = self.make("one.bin", b"\x01")
        with open(self.large, "rb") as f:
            large = f.read()
        md5 = lambda b: hashlib.md5(b).hexdigest()
        cases = [
            # (name, host options and file, error or None, MD5 of the results)
            ("block past the end", "--block 100:200 %s" % tiny, shorter(50), None),
            ("block partly past the end, small", "--block 40:8000 %s" % tiny, shorter(50), None),
            ("block partly past the end, above 8192", "--block 40:9000 %s" % tiny, shorter(50), None),
            ("block partly past the end of a large file", "--block 10000:30000 %s" % self.large,
             shorter(20000), None),
            ("cursor past the end", "--offset 51 %s" % tiny, shorter(50), None),
            ("cursor at the end", "--offset 50 %s" % tiny, EMPTY_RANGE, None),
            ("reported size 0xFFFFFFFF", "--size 0xFFFFFFFF %s" % tiny, shorter(50), None),
            ("reported size 2^32", "--size 0x100000000 %s" % tiny, shorter(50), None),
            ("reported size 2^64-1", "--size 0xFFFFFFFFFFFFFFFF %s" % tiny, shorter(50), None),
            ("reported size one more", "--size 51 %s" % tiny, shorter(50), None),
            ("one byte file, two bytes asked", "--size 2 %s" % one, shorter(1), None),
            # What the file holds is hashed as before.
            ("block inside", "--block 10:19 %s" % tiny, None, md5(data[10:20])),
            ("cursor inside", "--offset 10 %s" % tiny, None, md5(data[10:])),
            ("last byte", "--offset 49 %s" % tiny, None, md5(data[49:])),
            ("reported size below the real one", "--size 20 %s" % tiny, None, md5(data[:20])),
            ("background block inside", "--block 100:19999 %s" % self.large, None, md5(large[100:])),
        ]
        for name, line, error, want in cases:
            with self.subTest(name):
                for inv in self.run_fault(["%s --dump-progress %s" % (MD5_ONLY, line)] * REPEATS):
                    self.assertEnds(inv, error, want)
                    if error:
                        # Refused before the background run could start.
                        self.assertEqual(inv.values("progress"), [], inv.lines)

    def test_path_of_259_characters_with_braces(self):
        # Nested folders with braces; the Windows path is 259 characters long.
        folder = os.path.join(self.dir, "{a}", "b}{", "{{c")
        stem = windows_path(folder) + "\\"
        while len(stem) < 200:
            folder = os.path.join(folder, "{d}")
            stem = windows_path(folder) + "\\"
        os.makedirs(folder)
        name = "{" * ((259 - len(stem)) // 2)
        name += "}" * (259 - len(stem) - len(name))
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(b"123456789")
        self.assertEqual(len(windows_path(path)), 259)
        for inv in self.run_fault(["%s %s" % (MD5_ONLY, path)] * REPEATS):
            self.assertEnds(inv, None, "25f9e794323b453885f5181f1b624d0b")
            self.assertEqual(inv.file_line(), windows_path(path))


if __name__ == "__main__":
    unittest.main()
