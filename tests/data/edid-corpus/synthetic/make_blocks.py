#!/usr/bin/env python3
"""Writes the synthetic base blocks of this folder.

The real EDIDs of the corpus carry no colour point, standard timing
identifications or secondary GTF descriptor, and few CVT range limits;
these blocks carry them, so the codecs can be compared with edid-decode
on those kinds as well. Run it from any folder; it rewrites the .bin files
beside it.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

DTD_1080P = [0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00,
             0x40, 0x84, 0x63, 0x00, 0x00, 0x1E]


def text(tag, s):
    body = list(s.encode('ascii')) + [0x0A]
    body += [0x20] * (13 - len(body))
    return [0, 0, 0, tag, 0] + body[:13]


def base_block(version, descriptors):
    b = bytearray(128)
    b[0:8] = bytes([0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00])
    b[8:10] = bytes([0x2E, 0xCE])          # "KVN"
    b[10:12] = bytes([0x34, 0x12])
    b[16], b[17], b[18], b[19] = 10, 25, 1, version
    b[20] = 0xA5 if version == 4 else 0x80  # 8 bits DisplayPort / digital
    b[21], b[22], b[23] = 52, 29, 0x78
    b[24] = 0x06 if version == 4 else 0x0A
    b[25:35] = bytes([0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54])
    b[35], b[36] = 0x21, 0x08
    b[38:54] = bytes([0xD1, 0xC0] + [0x01] * 14)
    for i, d in enumerate([DTD_1080P] + descriptors):
        assert len(d) == 18
        b[54 + 18 * i:72 + 18 * i] = bytes(d)
    b[127] = (256 - sum(b[:127]) % 256) % 256
    return bytes(b)


BLOCKS = {
    # Two white points (the second without gamma), six standard timing
    # codes with one unused, secondary GTF with both offsets on both rates.
    'v14_color_point_std_ids_gtf2.bin': base_block(4, [
        [0, 0, 0, 0xFB, 0, 1, 0x3D, 80, 84, 0x78, 2, 0x0C, 0x4F, 0x55, 0xFF, 0x0A, 0x20, 0x20],
        [0, 0, 0, 0xFA, 0, 0xD1, 0xC0, 0x81, 0x80, 0x95, 0x00, 0xA9, 0x40, 0xB3, 0x00, 0x01, 0x01, 0x0A],
        [0, 0, 0, 0xFD, 0x0F, 0x32, 0x4B, 0x1E, 0x50, 0x11, 0x02, 0, 0x32, 0x50, 0x58, 0x02, 0x80, 0x28],
    ]),
    # Revision 3: one white point, a standard timings descriptor (aspect
    # code 00 is 16:10 there) and default GTF range limits.
    'v13_color_point_std_ids.bin': base_block(3, [
        [0, 0, 0, 0xFB, 0, 1, 0x06, 0x50, 0x54, 0x78, 0, 0, 0, 0, 0, 0x0A, 0x20, 0x20],
        [0, 0, 0, 0xFA, 0, 0x61, 0x00, 0x8C, 0xC7, 0x71, 0x4F, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0A],
        [0, 0, 0, 0xFD, 0, 56, 76, 30, 83, 15, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20],
    ]),
    # CVT range limits with the maximum vertical and both horizontal
    # offsets, a fractional clock and a limited line length.
    'v14_cvt_offsets.bin': base_block(4, [
        [0, 0, 0, 0xFD, 0x0E, 48, 20, 30, 40, 66, 0x04, 0x12, 0x1D, 0xF0, 0xB8, 0x38, 0xA0, 75],
        text(0xFC, 'KVN SYNTH'),
        [0, 0, 0, 0xFA, 0, 0x81, 0xC0, 0xD1, 0xFF, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0A],
    ]),
}

for name, data in BLOCKS.items():
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
