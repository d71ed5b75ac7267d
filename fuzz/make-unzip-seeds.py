#!/usr/bin/env python3
"""Writes the seeds of the zip extraction fuzz target: small archives, good
and hostile, each a few hundred bytes.

    fuzz/make-unzip-seeds.py [folder]   (default: fuzz/seeds/unzip beside this file)

The target extracts into a destination that already holds "keep.txt",
"sub/old.txt", a link "ln" to keep.txt and a link "out" leading out of the
cache folder; the seeds aim at those. Only the standard library is used, and
the output is the same on every run.
"""
import io
import os
import struct
import sys
import warnings
import zipfile

STAMP = (2020, 1, 1, 0, 0, 0)


def info(name, mode=0o100644, method=zipfile.ZIP_DEFLATED):
    i = zipfile.ZipInfo(name, STAMP)
    i.create_system = 3  # Unix: the file type sits in the external attributes
    i.external_attr = mode << 16
    i.compress_type = method
    return i


def archive(entries, zip64=False):
    """entries: (name, bytes[, mode[, method]]) tuples."""
    out = io.BytesIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # repeated names are the point of some seeds
        with zipfile.ZipFile(out, "w") as z:
            for e in entries:
                i = info(e[0], *e[2:])
                if zip64:
                    with z.open(i, "w", force_zip64=True) as f:
                        f.write(e[1])
                else:
                    z.writestr(i, e[1])
    return bytearray(out.getvalue())


def patch(data, signature, offset, value):
    """Sets a 32-bit field of every header with the signature."""
    at = data.find(signature)
    while at >= 0:
        struct.pack_into("<I", data, at + offset, value)
        at = data.find(signature, at + 4)
    return data


LOCAL, CENTRAL = b"PK\x03\x04", b"PK\x01\x02"


def seeds():
    yield "good.zip", archive([("a.txt", b"alpha " * 20), ("sub/", b"", 0o40755), ("sub/b.txt", b"beta")])
    yield "stored.zip", archive([("s.txt", b"stored bytes", 0o100644, zipfile.ZIP_STORED)])
    yield "replace.zip", archive([("keep.txt", b"new keep"), ("ln", b"a file where a link was"), ("sub/old.txt", b"new")])
    yield "nested.zip", archive([("a/b/c/d.txt", b"deep"), ("a/e.txt", b"e")])
    yield "empty.zip", archive([])
    yield "zip64.zip", archive([("big.txt", b"z" * 300)], zip64=True)
    yield "twice.zip", archive([("a.txt", b"one"), ("b.txt", b"b"), ("a.txt", b"two")])
    yield "clash.zip", archive([("x", b"file"), ("x/y", b"under a file")])
    yield "into-folder.zip", archive([("new.txt", b"n"), ("sub", b"a file where a folder is")])
    yield "up.zip", archive([("ok.txt", b"fine"), ("../up.txt", b"escaped")])
    yield "absolute.zip", archive([("ok.txt", b"fine"), ("/tmp/abs.txt", b"escaped")])
    yield "link.zip", archive([("ok.txt", b"fine"), ("evil", b"/etc/passwd", 0o120777)])
    yield "through-link.zip", archive([("ok.txt", b"fine"), ("out/x.txt", b"through the link")])
    # A few bytes that claim 255 MiB, in the headers and the directory.
    liar = archive([("liar.bin", b"\0" * 64)])
    yield "liar.zip", patch(patch(liar, LOCAL, 22, 255 << 20), CENTRAL, 24, 255 << 20)
    yield "huge.zip", patch(archive([("huge.bin", b"h")]), CENTRAL, 24, 0xFFFFFFF0)
    yield "badcrc.zip", patch(patch(archive([("c.txt", b"checked " * 8)]), LOCAL, 14, 0x12345678), CENTRAL, 16, 0x12345678)
    yield "short.zip", archive([("a.txt", b"alpha " * 20), ("b.txt", b"beta")])[:-30]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds", "unzip")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
