"""Copies a TrueType or OpenType font without the tables the browser build's text never reads.

The browser build draws text with SDL_ttf on FreeType alone, without a shaping library: it reads
the outlines, metrics, hints, cmap and the old 'kern' table, never the OpenType layout tables
(GPOS, GSUB, GDEF, ...) nor the glyph names of 'post'. Those tables are left out (the names by
turning 'post' into its nameless version 3), every other table is copied byte for byte, and the
table directory and checksums are written anew.

    python3 tools/web/fonts.py SOURCE DESTINATION
"""
import struct
import sys

# Read only by shaping and layout engines, or by tools: never by FreeType drawing a glyph.
UNREAD = {b"GPOS", b"GSUB", b"GDEF", b"BASE", b"JSTF", b"MATH", b"DSIG"}


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def read_tables(font):
    if len(font) < 12:
        raise ValueError("too short for a font")
    flavour, count = struct.unpack(">4sH", font[:6])
    if flavour not in (b"\0\1\0\0", b"OTTO", b"true"):
        raise ValueError(f"not a TrueType or OpenType font (flavour {flavour!r})")
    if len(font) < 12 + 16 * count:
        raise ValueError("the table directory runs past the end")
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        if offset + length > len(font):
            raise ValueError(f"table {tag!r} runs past the end")
        tables[tag] = font[offset:offset + length]
    return flavour, tables


def strip(font):
    """The font's bytes without the unread tables."""
    flavour, tables = read_tables(font)
    kept = {tag: data for tag, data in tables.items() if tag not in UNREAD}
    if b"post" in kept and len(kept[b"post"]) >= 32:
        kept[b"post"] = b"\0\3\0\0" + kept[b"post"][4:32]  # version 3: the same metrics, no names
    if b"head" in kept:
        head = bytearray(kept[b"head"])
        head[8:12] = b"\0\0\0\0"  # checkSumAdjustment, made again below
        kept[b"head"] = bytes(head)
    count = len(kept)
    power = 1 << (count.bit_length() - 1)
    header = struct.pack(">4sHHHH", flavour, count, power * 16, power.bit_length() - 1, count * 16 - power * 16)
    offset = 12 + 16 * count
    directory, body = b"", b""
    for tag in sorted(kept):
        data = kept[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    out = bytearray(header + directory + body)
    if b"head" in kept:
        at = out.find(kept[b"head"], offset)
        adjust = (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF
        out[at + 8:at + 12] = struct.pack(">I", adjust)
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        font = f.read()
    try:
        stripped = strip(font)
    except ValueError as e:
        sys.exit(f"fonts: {sys.argv[1]}: {e}")
    with open(sys.argv[2], "wb") as f:
        f.write(stripped)


if __name__ == "__main__":
    main()
