"""Naming a CRC that no catalogue holds from the file's own records: one host
process, three invocations that each mark a record with its CRC and keep it
as a sample (Ctrl+I having read the CRC from the clipboard), the third then
solving and taking the solved CRC over as CRC<T>, and a fourth that
computes it. End to end through the module, on the real settings key, reset
before and after.

The records carry the Ogg page CRC (poly 0x04c11db7, not reflected, init and
xorout 0), outside the catalogue, computed here bit by bit from its
definition."""
import os
import random
import unittest

import soak_plan
import sumhost

setUpModule = sumhost.own_display
tearDownModule = sumhost.release_display


def ogg_crc(data):
    crc = 0
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def window_lines(invocation):
    """The results window's lines of one invocation as last printed (after
    its last step), each with its wrapped rows joined."""
    last, current = [], None
    for l in invocation.lines:
        if l.startswith("results-step: "):
            current = []
        elif current is not None and l.startswith("results-line: "):
            current.append(l[len("results-line: "):])
        elif current is not None and l.startswith("results-view: ") and current:
            last, current = current, None
    if current:
        last = current
    return [l.strip() for l in sumhost.joined_rows(last)]


def result_values(invocation):
    vals, inside = {}, False
    for l in invocation.lines:
        if l == "--- results":
            inside = True
        elif inside and l.startswith(("result: ", "highlighted: ", "results-")):
            break
        elif inside and ": " in l:
            label, value = l.split(": ", 1)
            vals[label.strip()] = value
    return vals


class SolveFromKeptRecords(sumhost.FreshSettings):
    def test_three_kept_records_solve_to_their_crc_which_the_next_run_computes(self):
        rng = random.Random(28)
        records = [bytes(rng.randrange(256) for _ in range(n)) for n in (48, 48, 71)]
        data, blocks = b"", []
        for r in records:
            start = len(data)
            data += r + ogg_crc(r).to_bytes(4, "big")
            blocks.append((start, len(data) - 1))  # the record and its CRC
        path = self.make("records.bin", data)
        keep = "ctrl-i,menu-keep-sample"
        lines = ["--auto ok --block %d:%d --clipboard-after-run 0x%08x --results-script %s %s"
                 % (a, b, ogg_crc(r), keep + (",menu-solve-samples,menu-use-crct" if i == 2 else ""), path)
                 for i, ((a, b), r) in enumerate(zip(blocks, records))]
        first = blocks[0]
        lines.append("--auto ok --block %d:%d %s" % (first[0], first[1] - 4, path))
        r = soak_plan.run_plan(lines, os.path.join(self.dir, "plan.txt"))
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertEqual(r.results, [0, 0, 0, 0], r.stdout)
        self.assertEqual(r.errors, [], r.stdout)
        for line in r.lines:
            self.assertFalse(line.startswith(("host-timeout", "results-note")), r.stdout)
        runs = soak_plan.split(r)
        self.assertEqual(len(runs), 4, r.stdout)

        # The value read from the clipboard is the block's last 4 bytes: the
        # record is kept without them.
        for i, want in enumerate(("SAMPLE: 1 kept, 32-bit value", "SAMPLE: 2 kept, 32-bit values")):
            self.assertEqual(window_lines(runs[i])[-1], want, r.stdout)
        solved = window_lines(runs[2])
        model = ("width=32 poly=0x04c11db7 init=0x00000000 refin=false refout=false xorout=0x00000000 "
                 "check=0x%08x residue=0x00000000 from 3 samples" % ogg_crc(b"123456789"))
        self.assertIn("SOLVED: " + model, solved, r.stdout)
        self.assertEqual(solved[-1].split(": ", 1)[0], "CRC<T>", r.stdout)
        self.assertTrue(solved[-1].startswith("CRC<T>: set for the next run to "), r.stdout)
        self.assertEqual(sumhost.stored(), {"CmPoly": ("REG_SZ", "0x04c11db7"), "CmInit": ("REG_SZ", "0x00000000"),
                                            "CmXorOut": ("REG_SZ", "0x00000000"), "CmRefIn": ("REG_DWORD", "0x0"),
                                            "CmRefOut": ("REG_DWORD", "0x0")})

        self.assertEqual(result_values(runs[3])["CRC<T>"], sumhost.crc_text(32, ogg_crc(records[0])), r.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
