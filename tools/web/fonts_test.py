#!/usr/bin/env python3
"""tools/web/fonts.py: what it leaves out of a font, what it keeps byte for byte, the checksums
it writes, and the files it refuses.

    python3 -m unittest discover -s tools/web -p '*_test.py'
"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fonts  # noqa: E402

SYSTEM_FONTS = ("/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
                "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf")


def sfnt(flavour, tables):
    """A font file of the given tables, laid out in the given order (not sorted, unpadded
    lengths), as fonts.read_tables must read any valid file."""
    offset = 12 + 16 * len(tables)
    directory, body = b"", b""
    for tag, data in tables.items():
        directory += struct.pack(">4sIII", tag, 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return struct.pack(">4sHHHH", flavour, len(tables), 0, 0, 0) + directory + body


def head_table():
    return bytes(range(8)) + b"\x12\x34\x56\x78" + bytes(range(12, 54))


def post_table():
    # version 2 with a glyph name table after the 32-byte header
    return b"\0\2\0\0" + bytes(range(100, 128)) + b"\0\2\0\0\0\1\5hello"


class FontsTest(unittest.TestCase):
    def check_stripped(self, source):
        _, before = fonts.read_tables(source)
        out = fonts.strip(source)
        flavour, after = fonts.read_tables(out)
        self.assertEqual(flavour, source[:4])
        self.assertEqual(set(after), set(before) - fonts.UNREAD)
        for tag, data in after.items():
            if tag == b"post":
                self.assertEqual(data[:4], b"\0\3\0\0", "post keeps no names")
                self.assertEqual(data[4:], before[tag][4:32], "post keeps its metrics")
            elif tag == b"head":
                self.assertEqual(data[:8] + data[12:], before[tag][:8] + before[tag][12:])
            else:
                self.assertEqual(data, before[tag], f"{tag!r} is copied byte for byte")
        # Each table's checksum in the directory, and the whole file's sum the format asks for.
        count = struct.unpack(">H", out[4:6])[0]
        for i in range(count):
            tag, sum_, offset, length = struct.unpack(">4sIII", out[12 + 16 * i:28 + 16 * i])
            if tag != b"head":
                self.assertEqual(sum_, fonts.checksum(out[offset:offset + length]), tag)
            self.assertEqual(offset % 4, 0, f"{tag!r} starts on four bytes")
        if b"head" in after:
            self.assertEqual(fonts.checksum(out), 0xB1B0AFBA)
        return before, after

    def test_leaves_out_the_layout_tables_and_the_glyph_names(self):
        source = sfnt(b"\0\1\0\0", {b"glyf": b"\1\2\3", b"GPOS": b"x" * 40, b"head": head_table(),
                                    b"post": post_table(), b"GSUB": b"y" * 9, b"cmap": b"\4" * 6,
                                    b"GDEF": b"z"})
        _, after = self.check_stripped(source)
        self.assertEqual(sorted(after), [b"cmap", b"glyf", b"head", b"post"])
        self.assertLess(len(fonts.strip(source)), len(source))

    def test_the_game_fonts_keep_every_table_freetype_reads(self):
        found = [p for p in SYSTEM_FONTS if os.path.exists(p)]
        if not found:
            self.skipTest("the game's fonts are not installed")
        for path in found:
            with self.subTest(path=path), open(path, "rb") as f:
                before, after = self.check_stripped(f.read())
                self.assertTrue({b"cmap", b"head", b"hmtx", b"maxp"} <= set(after))
                self.assertTrue(b"glyf" in after or b"CFF " in after)

    def test_refuses_what_is_not_a_whole_font(self):
        good = sfnt(b"OTTO", {b"CFF ": b"\1" * 20, b"head": head_table()})
        cases = {
            "too short": good[:8],
            "another format": b"wOFF" + good[4:],
            "directory cut off": good[:20],
            "a table past the end": good[:-8],
        }
        for what, data in cases.items():
            with self.subTest(what=what), self.assertRaises(ValueError):
                fonts.strip(data)


if __name__ == "__main__":
    unittest.main()
