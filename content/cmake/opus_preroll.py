#!/usr/bin/python3
"""Turns the first FRAMES frames of an Ogg Opus file into lead-in: the header's pre-skip grows by
FRAMES, so a player decodes them but starts playing after them.

    opus_preroll.py IN.opus OUT.opus FRAMES

A loop is encoded with its own last frames before its start; the decoder then enters the loop
warm, as it does when the loop wraps, instead of from silence.
"""

import struct
import sys


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def add_preroll(data, frames):
    """The file's bytes with `frames` more pre-skip; its first page is the Opus header's."""
    page = bytearray(data)
    if page[:4] != b"OggS" or page[5] & 0x02 == 0:
        raise ValueError("does not start with an Ogg stream's first page")
    segments = page[26]
    body = 27 + segments
    end = body + sum(page[27:body])
    if page[body:body + 8] != b"OpusHead" or end > len(page):
        raise ValueError("its first page is not an Opus header")
    pre_skip = struct.unpack_from("<H", page, body + 10)[0] + frames
    if not 0 <= pre_skip <= 0xFFFF:
        raise ValueError(f"a pre-skip of {pre_skip} frames does not fit the header")
    struct.pack_into("<H", page, body + 10, pre_skip)
    struct.pack_into("<I", page, 22, 0)
    struct.pack_into("<I", page, 22, ogg_crc(page[:end]))
    return bytes(page)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, target, frames = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(source, "rb") as f:
        data = f.read()
    try:
        data = add_preroll(data, frames)
    except ValueError as e:
        sys.exit(f"{source}: {e}")
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
