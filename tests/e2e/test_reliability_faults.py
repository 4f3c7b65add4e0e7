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
from soak_plan import MD5_ONLY, MODIFIED  # noqa: E402

NOT_OPENED = "Sumvane Error: Could not open input file"
NOT_POSITIONED = "Sumvane Error: SetFilePointerEx() failed"
READ_FAILED = "Sumvane Error: ReadFile() failed"
EMPTY_MD5 = hashlib.md5(b"").hexdigest()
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
            ("start at 2^63", tiny, "0x8000000000000000:0x8000000000000000:1", NOT_POSITIONED, None),
            ("start and end near 2^64", tiny, "0xfffffffffffffff0:0xffffffffffffffff:0x20", NOT_POSITIONED, None),
            ("start past the end, small", tiny, "100:200:101", None, EMPTY_MD5),
            ("start far past the end, small", tiny, "0x100000005:0x100000005:0x20", None, EMPTY_MD5),
            ("range past the end, small", tiny, "40:40:0x20", None, hashlib.md5(bytes(range(40, 50))).hexdigest()),
            ("range past the end, large", self.large, "0:0:30000", MODIFIED, None),
            ("start past the end, large", self.large, "20000:40000:20001", MODIFIED, None),
            ("length 2^64-1", self.large, "0:0:0xffffffffffffffff", MODIFIED, None),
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

    def test_reads_that_fail(self):
        # Wine's view of the memory file of a process: it opens and positions,
        # and reading at the unmapped address 0 fails.
        cases = [("small range", "0:0:100"), ("background range", "0:0:20000")]
        for name, block in cases:
            with self.subTest(name):
                line = "%s --size 100000 --block-raw %s /proc/self/mem" % (MD5_ONLY, block)
                for inv in self.run_fault([line] * REPEATS):
                    self.assertEnds(inv, READ_FAILED)

    def test_file_that_shrinks_during_the_run(self):
        files, _ = self.big_files(REPEATS)
        for inv in self.run_fault(["%s --truncate-at-percent 5 %s" % (MD5_ONLY, p) for p in files]):
            self.assertEnds(inv, MODIFIED)

    def test_file_that_grows_during_the_run(self):
        files, md5 = self.big_files(REPEATS)
        for inv in self.run_fault(["%s --grow-at-percent 5 %s" % (MD5_ONLY, p) for p in files]):
            # Over the range the host reported, not the bytes added since.
            self.assertEnds(inv, None, md5)
        for p in files:
            self.assertGreater(os.path.getsize(p), BIG)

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
