#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/.

The dispatcher and parameter seeds are byte streams in the decoders' own encoding (see
fuzz_dispatcher.cpp and FuzzHost.cpp); each reads as a short host session.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

FRESH = (b"OVTX1:0:0.666667,0.222222,0.22,0.05,0.0233333,0.24,0.68,0.4,0.72,0.24,"
         b"0.61,0.62,0.59,0.82,0.5,1,1,0")

STATE_SEEDS = {
    "fresh": FRESH,
    "program-only": b"OVTX1:5:",
    "no-second-colon": b"OVTX1:5",
    "lower-case-prefix": b"ovtx1:0:0.5",
    "leading-blank": b" OVTX1:0:0.5",
    "program-too-high": b"OVTX1:200:",
    "program-negative": b"OVTX1:-3:",
    "program-not-a-number": b"OVTX1:abc:",
    "values-out-of-range": b"OVTX1:0:2,-1",
    "empty-pieces": b"OVTX1:0:,,0.5",
    "nan": b"OVTX1:0:nan",
    "twenty-five-values": b"OVTX1:12:" + b",".join([b"0.25"] * 25),
    "zero-byte-inside": b"OVTX1:3:0.5\x000.7,0.1",
    "exponents": b"OVTX1:95:1e-05,1e999,-0,0x1p-3,  .5,inf,-nan,1.0000001",
    "too-long": b"OVTX1:" + b"5" * 16379,
}

# Decoder tables (order as in fuzz_dispatcher.cpp).
OPCODES = ["open", "setProgram", "getProgram", "setProgramName", "getProgramName",
           "getParamLabel", "getParamDisplay", "getParamName", "setSampleRate",
           "setBlockSize", "mainsChanged", "editGetRect", "editIdle", "getChunk", "setChunk",
           "processEvents", "canBeAutomated", "getProgramNameIndexed", "getPlugCategory",
           "setBypass", "getEffectName", "getVendorString", "getProductString",
           "getVendorVersion", "canDo", "getTailSize", "getVstVersion", "editKeyDown",
           "editKeyUp"]
RATES = [44100.0, 48000.0, 96000.0, 8000.0, 384000.0, 22050.0]


def small(v):
    return bytes([0, v & 0xFF])


def raw32(v):
    return bytes([2]) + struct.pack("<i", v)


def raw64(v):
    return bytes([2]) + struct.pack("<q", v)


def zero():
    return bytes([3])


def rate(index):
    return bytes([2, index])


def float_bits(value):
    return bytes([1]) + struct.pack("<f", value)


NO_POINTER = {"getProgram", "setSampleRate", "setBlockSize"}
POINTER_IGNORED = {"open", "setProgram", "mainsChanged", "editIdle", "getPlugCategory",
                   "setBypass", "getVendorVersion", "editKeyDown"}


def call(name, index=zero(), value=zero(), opt=zero(), extra=None):
    if extra is None:
        extra = b"" if name in NO_POINTER else b"\x01"  # a pointer choice or a text buffer
    return bytes([0, OPCODES.index(name)]) + index + value + opt + extra


def text_call(name, index=zero(), value=zero(), null=False):
    return call(name, index, value, extra=bytes([0 if null else 1]))


def set_chunk(text):
    if len(text) < 250:
        return call("setChunk", extra=bytes([100, len(text)]) + text)
    return call("setChunk", extra=bytes([250]) + struct.pack("<H", len(text)) + text)


def set_chunk_saved():
    return call("setChunk", extra=bytes([0]))


def get_chunk():
    return call("getChunk", extra=bytes([1]))


def program_name(text):
    return call("setProgramName", extra=bytes([1, len(text)]) + text)


def can_do(probe):
    return call("canDo", extra=bytes([1, probe]))


def midi(status, note, velocity, note_on=False):
    return bytes([1 if note_on else 2, 0, status, note, velocity])


def other_event(kind):
    return bytes([3, kind + 8]) + bytes(range(16))


def null_event():
    return bytes([0])


def events(*entries):
    return call("processEvents", extra=bytes([1, len(entries)]) + b"".join(entries))


# setParameter and processReplacing payloads (FuzzHost.cpp).
def parameter(index, value):
    return bytes([index, 1]) + struct.pack("<f", value)


def block(frames, kind=3, level=32, layout=0):
    count = bytes([2, frames - 1]) if frames <= 16 else bytes([1]) + struct.pack("<H", frames)

    def channel():
        if kind == 1:
            return bytes([1, 0]) + struct.pack("<I", 1) + b"".join(
                struct.pack("<f", ((i * 37) % 200 - 100) / 100.0) for i in range(frames))
        return bytes([kind, level]) + struct.pack("<I", 12345)
    return count + bytes([layout]) + channel() + channel()


def set_parameter(index, value):
    return bytes([10]) + parameter(index, value)


def process(frames, kind=3, level=32, layout=0):
    return bytes([13]) + block(frames, kind, level, layout)


DISPATCHER_SEEDS = {
    "host-session": b"".join([
        call("open"), call("setSampleRate", opt=rate(0)), call("setBlockSize", value=raw64(512)),
        call("mainsChanged", value=small(1), extra=b"\x01"), process(16), process(16, layout=1),
        get_chunk(), set_chunk_saved(), text_call("getParamName", small(3)),
        text_call("getParamDisplay", small(7)), call("setProgram", value=small(42), extra=b"\x01"),
        events(midi(0x90, 60, 100, True), null_event(), other_event(6)), process(16),
        call("mainsChanged", value=small(0), extra=b"\x01"), process(16, layout=2)]),
    "event-lists": b"".join([
        events(midi(0x90, 100, 64, True)), events(midi(0x93, 10, 64, True)),
        events(midi(0x90, 70, 0, True)), events(midi(0x80, 50, 64)),
        events(midi(0x90, 40, 90, True), midi(0x90, 60, 90, True)),
        events(null_event(), other_event(1), midi(0xB0, 7, 127), midi(0x9F, 72, 0x80)),
        call("processEvents", extra=bytes([1, 17, 3])), call("processEvents", extra=bytes([0])),
        process(16)]),
    "chunks": b"".join([
        set_chunk(FRESH), get_chunk(), set_chunk(b"OVTX1:5:"), set_chunk(b"OVTX1:5"),
        set_chunk(b"ovtx1:0:"), set_chunk(b"OVTX1:0:2,-1"), set_chunk(b"OVTX1:" + b"5" * 16379),
        call("setChunk", extra=bytes([64, 3])), get_chunk(), set_chunk_saved(), process(16)]),
    "texts": b"".join([
        text_call(name, idx) for name in ["getProgramName", "getParamLabel", "getParamDisplay",
                                           "getParamName", "getProgramNameIndexed",
                                           "getEffectName", "getVendorString",
                                           "getProductString"]
        for idx in [small(-1), small(0), small(17), small(18), small(95), small(96)]
    ] + [program_name(b"A program name of forty characters long!"), program_name(b""),
         can_do(2), can_do(3), can_do(4), can_do(7), text_call("canDo", null=True),
         call("editGetRect", extra=b"\x01"), call("editGetRect", extra=b"\x00"),
         call("setSampleRate", opt=rate(3)), call("setSampleRate", opt=rate(4)),
         call("setSampleRate", opt=float_bits(float("nan"))),
         call("setBlockSize", value=small(4)), call("setBlockSize", value=raw64(65536)),
         call("editKeyDown", small(27), small(6), extra=b"\x01"),
         call("setBypass", value=small(1), extra=b"\x01"), process(16),
         text_call("getTailSize"), text_call("getVstVersion")]),
}

# Each step: a selector (below 200 sets a parameter, else a block), its payload, then the
# index whose display text is read.
PARAMETER_SEEDS = {
    "sweep": b"".join(bytes([0]) + parameter(i, i / 17.0) + bytes([i]) for i in range(18))
    + bytes([200]) + block(32) + bytes([0]),
    "edges": b"".join(
        bytes([0]) + parameter(i, v) + bytes([i % 18]) for i in (0, 1, 7, 14, 17, 18)
        for v in (float("nan"), float("inf"), -1.0, 2.0, 0.5, -0.0, 0.17, 0.4999999))
    + bytes([220]) + block(64, kind=1) + bytes([14]),
    "blocks": b"".join(
        bytes([200]) + block(frames, kind, 64, layout) + bytes([5])
        for frames, kind, layout in ((1, 3, 0), (16, 2, 1), (64, 3, 2), (256, 3, 3),
                                     (8, 1, 4), (8, 3, 5))),
}

def manifest(product, others=b""):
    return b'{"schema": 2, "plugins": {' + others + b'"OrvaneVertexa": ' + product + b"}}"


GOOD = b'{"version": "1.2.0", "build": 20270110, "url": "https://x/v.zip", "notes": "Retuned."}'
MANIFEST_SEEDS = {
    "real": manifest(GOOD, b'"OrvaneOther": {"version": "9.0", "build": 1, "url": "u"}, '),
    "nested-others": manifest(GOOD, b'"A": {"deep": {"x": [1, {"}": ","}]}, "s": "a,}b\\\""}, '),
    "pretty": b'{\n  "plugins": {\n    "OrvaneVertexa": {\n      "version": "v1.1.2",\n'
              b'      "build": 20261227,\n      "url": "https://x"\n    }\n  }\n}\n',
    "build-quoted": manifest(b'{"version": "1", "build": "20270110", "url": "u"}'),
    "build-too-large": manifest(b'{"version": "1", "build": 4294967296, "url": "u"}'),
    "build-zero": manifest(b'{"version": "1", "build": 0, "url": "u"}'),
    "no-url": manifest(b'{"version": "1", "build": 5}'),
    "notes-control": manifest(b'{"version": "1", "build": 5, "url": "u", "notes": "a\\n\x01\x7f' +
                              b"n" * 2100 + b'"}'),
    "unterminated": b'{"plugins": {"OrvaneVertexa": {"version": "1.2',
    "unbalanced": b'{"plugins": {"OrvaneVertexa": ]}}',
    "not-an-object": b'["plugins", {"OrvaneVertexa": {}}]',
    "empty": b"",
    # As long as a manifest the check accepts may be: other products fill the 64 KB.
    "near-limit": manifest(GOOD, b"".join(b'"Other%04d": {"version": "1", "build": 1, "url": "u"}, '
                                          % i for i in range(1150))),
}


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


write("fuzz_state_chunk", STATE_SEEDS)
write("fuzz_dispatcher", DISPATCHER_SEEDS)
write("fuzz_parameters", PARAMETER_SEEDS)
write("fuzz_manifest", MANIFEST_SEEDS)
