"""A confirmed run computes each of the nine algorithms as published: the
message digests over "abc" (the RFC 1319/1320/1321 test suites and the FIPS 180
examples), the two CRCs over 123456789 (the catalogue's check values)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crc_catalogue  # noqa: E402
import sumhost  # noqa: E402

ABC = {
    "MD2": "da853b0d3f88d99b30283a69e6ded6bb",  # RFC 1319
    "MD4": "a448017aaf21d8525fc10ae87aa6729d",  # RFC 1320
    "MD5": "900150983cd24fb0d6963f7d28e17f72",  # RFC 1321
    "SHA1": "a9993e364706816aba3e25717850c26c9cd0d89d",  # FIPS 180
    "SHA256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
    "SHA384": "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
              "8086072ba1e7cc2358baeca134c825a7",
    "SHA512": "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
}
ALL_BUTTON = 1029  # the dialog's "All"


def catalogue(name):
    """(index, width, check) of the catalogue row called `name`."""
    r = crc_catalogue.row(name)
    return r.index, r.width, r.check


class DigestRun(sumhost.CleanSettings):
    def test_message_digests_over_abc(self):
        path = self.make("abc.bin", b"abc")
        run = sumhost.run(path, "--click", ALL_BUTTON, "--auto", "ok")
        self.assertEqual(run.code, 0, run.stdout + run.stderr)
        self.assertEqual(run.errors, [], run.stdout)
        self.assertEqual(run.results, [0], run.stdout)
        values = run.result_values()
        self.assertEqual({k: values.get(k) for k in ABC}, ABC)

    def test_both_crcs_over_the_check_input(self):
        path = self.make("check.bin", b"123456789")
        _, mpeg_width, mpeg_check = catalogue("CRC-32/MPEG-2")
        index, width, check = catalogue("CRC-32/ISO-HDLC")  # "CRC<T>" set to it from the list
        run = sumhost.run(path, "--click", ALL_BUTTON, "--preset", index, "--auto", "ok")
        self.assertEqual(run.errors, [], run.stdout)
        values = run.result_values()
        self.assertEqual(values.get("CRC32"), sumhost.crc_text(mpeg_width, mpeg_check))
        self.assertEqual(values.get("CRC<T>"), sumhost.crc_text(width, check))


if __name__ == "__main__":
    unittest.main()
