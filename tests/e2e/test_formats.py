"""Ctrl+F over files made by the formats' own tools (scripts/setup installs
them): the checksum each format stores is found where the format keeps it,
surest first, and zero fill gives the one line that says nothing is stored.

Every expected value is computed here from its published definition:
zlib.crc32 for CRC-32/ISO-HDLC, a bitwise CRC-32C (RFC 3720's polynomial,
reflected 0x82F63B78) for ext4, and FLAC's own two: the frame header's CRC-8
(polynomial 0x07, init 0, not reflected: CRC-8/SMBUS) and the frame's CRC-16
(polynomial 0x8005, init 0, not reflected: CRC-16/UMTS), from the Rocksoft
model that test_background checks against the catalogue's check values."""
import math
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest
import zipfile
import zlib

import sumhost
from test_background import crc_model
from test_find import CHANCE, Base, answers, filler, unmarked

setUpModule = sumhost.own_display
tearDownModule = sumhost.release_display

CRC32 = "CRC-32/ISO-HDLC (0x04c11db7)"


def crc32c_register(data):
    """The CRC-32C register after `data`, without the final xor, as ext4 stores it."""
    reg = 0xFFFFFFFF
    for b in data:
        reg ^= b
        for _ in range(8):
            reg = (reg >> 1) ^ (0x82F63B78 if reg & 1 else 0)
    return reg


def flac_crc8(data):
    return crc_model(data, 8, 0x07, 0, False, False, 0)


def flac_crc16(data):
    return crc_model(data, 16, 0x8005, 0, False, False, 0)


def flac_header_length(data, at):
    """The length of the FLAC frame header at `at` up to its CRC-8, read from
    its fields (the coded frame number and the optional block size and sample rate)."""
    size_code, rate_code = data[at + 2] >> 4, data[at + 2] & 15
    first = data[at + 4]
    coded = 1 if first < 0x80 else 8 - (first ^ 0xFF).bit_length()
    return 4 + coded + {6: 1, 7: 2}.get(size_code, 0) + {12: 1, 13: 2, 14: 2}.get(rate_code, 0)


def flac_frames(data):
    """[(start, end)] of the audio frames: after the metadata blocks, each frame
    starts with the sync code 0xFFF8 and a header whose CRC-8 holds, and ends
    where the CRC-16 of its bytes, its own CRC included, comes to 0."""
    assert data[:4] == b"fLaC"
    at = 4
    while True:
        last, length = data[at] & 0x80, int.from_bytes(data[at + 1:at + 4], "big")
        at += 4 + length
        if last:
            break
    starts = []
    for i in range(at, len(data) - 6):
        if data[i] == 0xFF and data[i + 1] == 0xF8:
            n = flac_header_length(data, i)
            if i + n < len(data) and flac_crc8(data[i:i + n]) == data[i + n]:
                starts.append(i)
    assert starts and starts[0] == at, (at, starts)
    frames, begin = [], at
    for nxt in starts[1:] + [len(data)]:
        if flac_crc16(data[begin:nxt]) == 0:
            frames.append((begin, nxt))
            begin = nxt
    assert begin == len(data), "the frames do not end at the file's end"
    return frames


def wav(samples, rate):
    """A mono 16-bit PCM WAV file of `samples`."""
    body = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE" + b"fmt " +
            struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(body)) + body)


def need(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    return unittest.skipIf(missing, "not installed: " + " ".join(missing))


class Formats(Base):
    def tool(self, *args):
        # The same bytes every run: mkimage stamps its header with the time
        # unless told the build's date, and the header's CRC covers it.
        env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)

    def made(self, name, build):
        """The bytes a tool makes in a temporary folder: build(folder) gives the file's path."""
        with tempfile.TemporaryDirectory() as d:
            with open(build(d), "rb") as f:
                data = f.read()
        return self.make(name, data), data

    def block(self, start, length):
        return ("--block", "%d:%d" % (start, start + length - 1))

    @need("mkimage")
    def test_a_uimage_payload_crc_in_its_header_and_the_headers_own(self):
        payload = filler(3000, 31)

        def build(d):
            with open(os.path.join(d, "payload.bin"), "wb") as f:
                f.write(payload)
            out = os.path.join(d, "uImage")
            self.tool("mkimage", "-A", "arm", "-O", "linux", "-T", "kernel", "-C", "none", "-a", "0x8000",
                      "-e", "0x8000", "-n", "test", "-d", os.path.join(d, "payload.bin"), out)
            return out

        path, data = self.made("uImage", build)
        self.assertEqual(struct.unpack(">I", data[24:28])[0], zlib.crc32(payload))
        got = self.found(path, *self.block(64, len(payload)))
        self.assertEqual(got[0], "FOUND: %s of [0x40...0x%x] at 0x18, big-endian (in the file)"
                         % (CRC32, 64 + len(payload) - 1), got)
        # The header's own CRC, at 4, is of the header with that field as zeros.
        header = data[:4] + bytes(4) + data[8:64]
        self.assertEqual(struct.unpack(">I", data[4:8])[0], zlib.crc32(header))
        got = self.found(path, *self.block(0, 64))
        self.assertEqual(got[0], "FOUND: %s of [0x0...0x3f] with its own field at 0x4 taken as zeros, big-endian"
                         % CRC32, got)

    @need("mkenvimage")
    def test_a_u_boot_environment_crc_before_it_and_first_when_marked_whole(self):
        def build(d):
            with open(os.path.join(d, "env.txt"), "w") as f:
                f.write("bootcmd=run x\nfoo=bar\n")
            out = os.path.join(d, "env.bin")
            self.tool("mkenvimage", "-s", "4096", "-o", out, os.path.join(d, "env.txt"))
            return out

        path, data = self.made("env.bin", build)
        crc = zlib.crc32(data[4:])
        self.assertEqual(struct.unpack("<I", data[:4])[0], crc)
        got = self.found(path, *self.block(4, 4092))
        self.assertEqual(got[0], "FOUND: %s of [0x4...0xfff] at 0x0, little-endian (right before the range)"
                         % CRC32, got)
        # Marked whole, from its CRC: the range less its first 4 bytes.
        got = self.found(path, *self.block(0, 4096))
        self.assertEqual(got[0], "FOUND: %s of [0x4...0xfff] at 0x0, little-endian (the range's first 4 bytes)"
                         % CRC32, got)
        lines, _ = self.step(path, "ctrl-i", *self.block(0, 4096), clipboard="0x%08X" % crc)
        self.assertIn("MATCH: 0x%08x = %s over [0x4...0xfff], the range less its first 4 bytes, which hold it "
                      "(little-endian)" % (crc, CRC32), answers(lines, "MATCH"))

    @need("zip")
    def test_the_second_zip_entry_in_its_local_header_and_the_central_directory(self):
        first, second = filler(700, 32), filler(900, 33)

        def build(d):
            for name, body in (("a.bin", first), ("b.bin", second)):
                with open(os.path.join(d, name), "wb") as f:
                    f.write(body)
                os.utime(os.path.join(d, name), (1700000000, 1700000000))  # the headers' times: the same bytes every run
            out = os.path.join(d, "t.zip")
            subprocess.run(["zip", "-0", "-q", "-X", out, "a.bin", "b.bin"], cwd=d, check=True)
            return out

        path, data = self.made("t.zip", build)
        info = zipfile.ZipFile(path).getinfo("b.bin")
        local = info.header_offset
        name_len, extra_len = struct.unpack("<HH", data[local + 26:local + 30])
        start = local + 30 + name_len + extra_len
        self.assertEqual(data[start:start + len(second)], second)
        self.assertEqual(struct.unpack("<I", data[local + 14:local + 18])[0], zlib.crc32(second))
        got = self.found(path, *self.block(start, len(second)))
        self.assertEqual(got[0], "FOUND: %s of [0x%x...0x%x] at 0x%x and 1 more place, little-endian (in the file)"
                         % (CRC32, start, start + len(second) - 1, local + 14), got)

    @need("xz")
    def test_an_xz_stream_footer_crc_before_its_fields(self):
        def build(d):
            src = os.path.join(d, "data.bin")
            with open(src, "wb") as f:
                f.write(filler(5000, 34))
            self.tool("xz", "-k", "--check=crc32", src)
            return src + ".xz"

        path, data = self.made("data.bin.xz", build)
        footer = len(data) - 12
        self.assertEqual(data[-2:], b"YZ")
        self.assertEqual(struct.unpack("<I", data[footer:footer + 4])[0], zlib.crc32(data[footer + 4:footer + 10]))
        got = self.found(path, *self.block(footer + 4, 6))
        self.assertEqual(got[0], "FOUND: %s of [0x%x...0x%x] at 0x%x, little-endian (right before the range)"
                         % (CRC32, footer + 4, footer + 9, footer), got)

    @need("mke2fs")
    def test_an_ext4_superblock_crc_without_its_final_xor_and_its_zero_fill(self):
        def build(d):
            out = os.path.join(d, "ext4.img")
            self.tool("mke2fs", "-q", "-F", "-t", "ext4", "-O", "metadata_csum", out, "4M")
            return out

        path, data = self.made("ext4.img", build)
        self.assertEqual(struct.unpack("<I", data[0x7FC:0x800])[0], crc32c_register(data[0x400:0x7FC]))
        got = self.found(path, *self.block(0x400, 0x3FC))
        self.assertEqual(unmarked(got[0]), "FOUND: CRC-32/ISCSI (CRC-32C) (0x1edc6f41), without its final xor of "
                                           "[0x400...0x7fb] at 0x7fc, little-endian (right after the range)", got)
        # The boot block is zeros: nothing is stored there.
        self.assertEqual(data[:0x400], bytes(0x400))
        got = self.found(path, *self.block(0, 0x400))
        self.assertEqual(len(got), 1, got)
        self.assertTrue(got[0].startswith("FOUND: no stored checksum: "), got)

    @need("sfdisk")
    def test_a_gpt_partition_array_crc_in_both_headers(self):
        def build(d):
            out = os.path.join(d, "disk.img")
            with open(out, "wb") as f:
                f.truncate(1 << 20)
            # The disk's and the partitions' GUIDs are given: sfdisk's own are
            # random, and so then is the array's CRC. About 1 in 16 CRCs is a
            # value as plain as a field near -1 or 0 (0xfcb06c71), which a
            # search of a whole 1 MiB file finds by chance about once: the odds
            # rule drops that line, rightly for such a value, and the test
            # would fail for those disks. This one's CRC, 0x9bc0b423, is not.
            script = (b"label: gpt\nlabel-id: 5F1C3A2E-8B4D-4E6F-9A7B-1C2D3E4F5A6B\n"
                      b"size=256KiB, uuid=0C1D2E3F-4A5B-4C6D-8E7F-901A2B3C4D5E\n"
                      b"uuid=6A7B8C9D-0E1F-4A2B-9C3D-4E5F6A7B8C9D\n")
            subprocess.run(["sfdisk", "-q", out], input=script, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return out

        path, data = self.made("disk.img", build)
        header, backup = data[512:1024], data[-512:]
        self.assertEqual((header[:8], backup[:8]), (b"EFI PART", b"EFI PART"))
        # Each header names its entry array: the first LBA, the entries and their size.
        primary = struct.unpack("<QII", header[72:88])
        second = struct.unpack("<QII", backup[72:88])
        self.assertEqual((primary[1:], second[1:]), ((128, 128), (128, 128)))
        self.assertEqual(primary[0], 2)
        size = 128 * 128
        crc = zlib.crc32(data[1024:1024 + size])
        self.assertEqual(crc, 0x9bc0b423)  # the disk is the one described above
        self.assertEqual(struct.unpack("<I", header[88:92])[0], crc)
        self.assertEqual(struct.unpack("<I", backup[88:92])[0], crc)
        # Each array's CRC is named first at its own header's field (the
        # header's own LBA is at 24), the nearer of the two.
        for own, names in ((header, primary), (backup, second)):
            start, field = 512 * names[0], 512 * struct.unpack("<Q", own[24:32])[0] + 88
            with self.subTest(array=hex(start)):
                self.assertEqual(zlib.crc32(data[start:start + size]), crc)
                got = self.found(path, *self.block(start, size))
                self.assertEqual(unmarked(got[0]), "FOUND: %s of [0x%x...0x%x] at 0x%x and 1 more place, "
                                                   "little-endian (in the file)"
                                 % (CRC32, start, start + size - 1, field), got)
                lines, _ = self.step(path, "ctrl-i", *self.block(start, size), clipboard="0x%08X" % crc)
                self.assertIn("MATCH: 0x%08x = %s" % (crc, CRC32), [unmarked(l) for l in answers(lines, "MATCH")])

    def flac(self):
        """A FLAC file of four frames from a tone with noise, and its frames."""
        rng = random.Random(35)
        samples = [int(8000 * math.sin(i / 9.0)) + rng.randrange(-300, 300) for i in range(4 * 1152)]

        def build(d):
            src = os.path.join(d, "tone.wav")
            with open(src, "wb") as f:
                f.write(wav(samples, 44100))
            out = os.path.join(d, "tone.flac")
            self.tool("flac", "-s", "-f", "-b", "1152", "-o", out, src)
            return out

        path, data = self.made("tone.flac", build)
        frames = flac_frames(data)
        self.assertEqual(len(frames), 4, frames)
        return path, data, frames

    @need("flac")
    def test_a_flac_frame_marked_with_its_crc_16_gives_that_crc_and_not_its_residue(self):
        path, data, frames = self.flac()
        for start, end in frames:
            with self.subTest(frame=hex(start)):
                self.assertEqual(data[end - 2:end], flac_crc16(data[start:end - 2]).to_bytes(2, "big"))
                got = self.found(path, *self.block(start, end - start))
                self.assertEqual(unmarked(got[0]), "FOUND: CRC-16/UMTS (0x8005) of [0x%x...0x%x] at 0x%x, "
                                                   "big-endian (the range's last 2 bytes)" % (start, end - 3, end - 2),
                                 got)
                # The whole frame's CRC is the residue 0x0000, which the
                # header's zero bytes would hold.
                whole = "of [0x%x...0x%x]" % (start, end - 1)
                self.assertEqual([l for l in got if whole in l], [], got)
                self.assertEqual([l for l in got[1:] if not CHANCE.search(l)], [], got)

    @need("flac")
    def test_a_flac_frame_header_gives_its_crc_8_after_it(self):
        path, data, frames = self.flac()
        for start, _ in frames:
            n = flac_header_length(data, start)
            with self.subTest(frame=hex(start), crc=hex(data[start + n])):
                got = self.found(path, *self.block(start, n))
                self.assertIn("FOUND: CRC-8/SMBUS (0x07) of [0x%x...0x%x] at 0x%x (right after the range)"
                              % (start, start + n - 1, start + n), [unmarked(l) for l in got])

if __name__ == "__main__":
    unittest.main()
