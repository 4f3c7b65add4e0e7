"""A confirmed run over a short file computes every default algorithm without error."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sumhost  # noqa: E402


class DigestRun(sumhost.CleanSettings):
    def test_default_choice_over_check_input(self):
        path = self.make("check.bin", b"123456789")
        run = sumhost.run(path, "--auto", "ok")
        self.assertEqual(run.code, 0, run.stdout + run.stderr)
        self.assertEqual(run.values("load"), ["0"], run.stdout)
        self.assertEqual(run.errors, [], run.stdout)
        self.assertEqual(run.results, [0], run.stdout)


if __name__ == "__main__":
    unittest.main()
