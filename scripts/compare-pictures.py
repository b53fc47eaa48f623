#!/usr/bin/env python3
"""Compares the editor's pictures of two builds pixel by pixel.

    scripts/compare-pictures.py BASELINE_DIR CANDIDATE_DIR [--outside X,Y,W,H]
    scripts/compare-pictures.py --side-by-side A.png B.png X,Y,W,H OUT.png

Decodes each PNG of BASELINE_DIR (8-bit, non-interlaced, as the screenshot tool writes
them) and the file of the same name in CANDIDATE_DIR, and prints for each whether the
pixels are identical, or how many differ and their bounding box. With --outside, pixels
inside that rectangle (device pixels) are not compared. Exits 1 when any picture differs
or is missing. --side-by-side writes the rectangle of A and of B next to each other into
OUT.png, to look at a change."""
import struct
import sys
import zlib
from pathlib import Path


def decode_png(path):
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, offset = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[offset]
        line = bytearray(raw[offset + 1 : offset + 1 + stride])
        offset += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def compare(a_path, b_path, outside):
    wa, ha, ca, ra = decode_png(a_path)
    wb, hb, cb, rb = decode_png(b_path)
    if (wa, ha) != (wb, hb):
        return f"size {wa}x{ha} against {wb}x{hb}"
    count, box = 0, None
    for y in range(ha):
        if ra[y] == rb[y] and ca == cb:
            continue
        for x in range(wa):
            if outside and outside[0] <= x < outside[0] + outside[2] and outside[1] <= y < outside[1] + outside[3]:
                continue
            pa = ra[y][x * ca : x * ca + 3]
            pb = rb[y][x * cb : x * cb + 3]
            if pa != pb:
                count += 1
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    if count == 0:
        return None
    return f"{count} pixels differ within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}"


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def side_by_side(a_path, b_path, rect, out):
    x, y, w, h = rect
    gap = b"\xff\xff\xff" * 8
    pictures = [decode_png(a_path), decode_png(b_path)]
    def part(picture, row):
        _, _, channels, rows = picture
        line = rows[row]
        return b"".join(line[i * channels : i * channels + 3] for i in range(x, x + w))
    rows = [part(pictures[0], r) + gap + part(pictures[1], r) for r in range(y, y + h)]
    write_png(out, 2 * w + 8, h, rows)


def main(argv):
    if len(argv) == 6 and argv[1] == "--side-by-side":
        side_by_side(argv[2], argv[3], tuple(int(v) for v in argv[4].split(",")), argv[5])
        return 0
    if len(argv) not in (3, 5):
        print(__doc__)
        return 2
    outside = tuple(int(v) for v in argv[4].split(",")) if len(argv) == 5 else None
    baseline, candidate = Path(argv[1]), Path(argv[2])
    failures = 0
    names = sorted(p.name for p in baseline.glob("*.png"))
    if not names:
        print(f"no pictures in {baseline}")
        return 1
    for name in names:
        other = candidate / name
        if not other.exists():
            print(f"{name}: missing in {candidate}")
            failures += 1
            continue
        verdict = compare(baseline / name, other, outside)
        print(f"{name}: {verdict or 'identical'}")
        failures += verdict is not None
    print(f"{len(names) - failures} of {len(names)} pictures identical")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
