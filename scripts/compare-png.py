#!/usr/bin/env python3
"""Compares PNG pictures pixel by pixel (8-bit RGB or RGBA, not interlaced, as the
screenshot tool writes them) and reports the differing pixels and their bounding box.

    compare-png.py A.png B.png [--ignore X,Y,W,H ...]
    compare-png.py DIR_A DIR_B [--ignore X,Y,W,H ...]   (every PNG of DIR_A beside DIR_B's)

--ignore leaves a rectangle out (device pixels; repeatable). --crop X,Y,W,H --out FILE writes
the rectangle of A and of B side by side into FILE. Ends with status 1 when any picture
differs outside the ignored rectangles."""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB/RGBA, not interlaced")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[k:k + 3]) for k in range(0, stride, channels))
        rows[-1] = b"".join(rows[-1])
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    chunk = lambda k, b: struct.pack(">I", len(b)) + k + b + struct.pack(">I", zlib.crc32(k + b))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rect_of(text):
    x, y, w, h = (int(v) for v in text.split(","))
    return x, y, w, h


def compare(a_path, b_path, ignored):
    wa, ha, a = read_png(a_path)
    wb, hb, b = read_png(b_path)
    if (wa, ha) != (wb, hb):
        print(f"{os.path.basename(a_path)}: sizes differ, {wa}x{ha} against {wb}x{hb}")
        return False
    count, box = 0, None
    for y in range(ha):
        if a[y] == b[y]:
            continue
        for x in range(wa):
            if a[y][3 * x:3 * x + 3] == b[y][3 * x:3 * x + 3]:
                continue
            if any(rx <= x < rx + rw and ry <= y < ry + rh for rx, ry, rw, rh in ignored):
                continue
            count += 1
            box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    name = os.path.basename(a_path)
    if count == 0:
        print(f"{name}: identical ({wa}x{ha}){' outside the ignored areas' if ignored else ''}")
        return True
    print(f"{name}: {count} pixels differ, within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}")
    return False


def side_by_side(a_path, b_path, crop, out):
    x, y, w, h = crop
    _, _, a = read_png(a_path)
    _, _, b = read_png(b_path)
    gap = b"\xff\xff\xff" * 8
    rows = [a[r][3 * x:3 * (x + w)] + gap + b[r][3 * x:3 * (x + w)] for r in range(y, y + h)]
    write_png(out, 2 * w + 8, h, rows)


def main(argv):
    ignored, crop, out, paths, i = [], None, None, [], 0
    while i < len(argv):
        if argv[i] in ("--ignore", "--crop", "--out") and i + 1 < len(argv):
            value = argv[i + 1]
            if argv[i] == "--ignore":
                ignored.append(rect_of(value))
            elif argv[i] == "--crop":
                crop = rect_of(value)
            else:
                out = value
            i += 2
        else:
            paths.append(argv[i])
            i += 1
    if len(paths) != 2:
        print(__doc__)
        return 2
    if crop and out:
        side_by_side(paths[0], paths[1], crop, out)
        return 0
    if os.path.isdir(paths[0]):
        names = sorted(n for n in os.listdir(paths[0]) if n.endswith(".png"))
        pairs = [(os.path.join(paths[0], n), os.path.join(paths[1], n)) for n in names]
    else:
        pairs = [tuple(paths)]
    same = True
    for a_path, b_path in pairs:
        if not os.path.exists(b_path):
            print(f"{os.path.basename(a_path)}: missing in {os.path.dirname(b_path)}")
            same = False
            continue
        same = compare(a_path, b_path, ignored) and same
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
