#!/usr/bin/env python3
"""olm-inspect list and cat against Python's zipfile, an independent reader
that trusts the central directory: names, sizes, data offsets and contents,
on the sample archive and on archives written by common zip tools."""

import argparse
import io
import os
import shutil
import struct
import subprocess
import sys
import zipfile

FAILURES = []


def fail(archive, message):
    FAILURES.append(f"{os.path.basename(archive)}: {message}")


def local_header(data, offset):
    """(version needed, flags, compressed, uncompressed, name length, extra
    length) of the local header at offset."""
    sig, version, flags, _method, _t, _d, _crc, c, u, n, e = struct.unpack_from("<IHHHHHIIIHH", data, offset)
    assert sig == 0x04034B50
    return version, flags, c, u, n, e


def expected_name(data, info, version, flags):
    # The local header's raw name bytes, decoded as the scan does: UTF-8 in a
    # version-45 header or one with flag bit 11, ISO 8859-1 otherwise.
    n = struct.unpack_from("<H", data, info.header_offset + 26)[0]
    raw = data[info.header_offset + 30:info.header_offset + 30 + n].split(b"\0")[0]
    name = raw.decode("utf-8", "replace") if version == 45 or flags & 0x800 else raw.decode("latin-1")
    return shown(name)


def shown(name):
    """The name as list prints it: control characters (C0, DEL, C1) as a
    backslash and the octal digits of their UTF-8 bytes, a backslash doubled.
    Info-ZIP writes UTF-8 names without flag bit 11, so C1 characters appear
    in ISO 8859-1 readings of them."""
    out = []
    for c in name:
        if c == "\\":
            out.append("\\\\")
        elif ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F:
            out.extend(f"\\{b:03o}" for b in c.encode("utf-8"))
        else:
            out.append(c)
    return "".join(out)


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def compare(inspect, archive):
    data = open(archive, "rb").read()
    with zipfile.ZipFile(archive) as z:
        infos = sorted(z.infolist(), key=lambda i: i.header_offset)
        listed = run([inspect, "list", archive])
        if listed.returncode != 0:
            fail(archive, f"list exited {listed.returncode}: {listed.stderr.decode(errors='replace')}")
            return
        rows = [line.split("\t", 4) for line in listed.stdout.decode("utf-8").splitlines()]
        if len(rows) != len(infos):
            fail(archive, f"{len(rows)} entries listed, zipfile has {len(infos)}")
            return
        for i, (info, row) in enumerate(zip(infos, rows)):
            version, flags, c, u, n, e = local_header(data, info.header_offset)
            want = [str(i), str(info.header_offset + 30 + n + e), str(info.compress_size), str(info.file_size),
                    expected_name(data, info, version, flags)]
            if row != want:
                fail(archive, f"entry {i}: listed {row}, expected {want}")
                continue
            content = run([inspect, "cat", archive, str(i)])
            if content.returncode != 0 or content.stdout != z.read(info):
                fail(archive, f"entry {i} ({info.filename}): cat differs (exit {content.returncode})")


def python_archives(work):
    texts = {
        "Local/com.microsoft.__Messages/Inbox/message_00000.xml": ("<emails><email/></emails>\r\n" * 400).encode(),
        "Caf\u00e9 Notes/\u65e5\u672c.txt": "gr\u00fc\u00dfe \u65e5\u672c\n".encode() * 50,
        "empty.txt": b"",
        "binary.bin": bytes(range(256)) * 300,
        "folder/": b"",
    }
    made = []
    for label, compression, force64 in (("stored", zipfile.ZIP_STORED, False),
                                        ("deflated", zipfile.ZIP_DEFLATED, False),
                                        ("zip64-stored", zipfile.ZIP_STORED, True),
                                        ("zip64-deflated", zipfile.ZIP_DEFLATED, True)):
        path = os.path.join(work, f"python-{label}.zip")
        with zipfile.ZipFile(path, "w", compression) as z:
            for name, content in texts.items():
                info = zipfile.ZipInfo(name, date_time=(2018, 6, 21, 3, 26, 46))
                info.compress_type = compression
                with z.open(info, "w", force_zip64=force64) as f:
                    f.write(content)
        made.append(path)
    # Written to a stream that cannot seek: every entry gets a data
    # descriptor, the last one's ending where the central directory begins.
    for label, compression in (("stored", zipfile.ZIP_STORED), ("deflated", zipfile.ZIP_DEFLATED)):
        path = os.path.join(work, f"python-streamed-{label}.zip")
        with open(path, "wb") as raw:
            with zipfile.ZipFile(Unseekable(raw), "w", compression) as z:
                for name, content in reversed(list(texts.items())):
                    info = zipfile.ZipInfo(name, date_time=(2018, 6, 21, 3, 26, 46))
                    info.compress_type = compression
                    with z.open(info, "w") as f:
                        f.write(content)
        made.append(path)
    return made, texts


class Unseekable(io.RawIOBase):
    """A write-only stream without tell or seek, as a pipe is."""

    def __init__(self, out):
        super().__init__()
        self.out = out

    def writable(self):
        return True

    def write(self, b):
        return self.out.write(b)


def streamed(cmd, cwd, path, stdin=None):
    """Runs cmd with its standard output a pipe (and stdin, when given, fed
    through one) and keeps what it wrote."""
    out = subprocess.run(cmd, cwd=cwd, input=stdin, stdout=subprocess.PIPE, check=True).stdout
    open(path, "wb").write(out)
    return path


def tool_archives(work, texts):
    """Archives made by Info-ZIP zip, bsdtar and jar, when they are installed,
    written to a file and streamed to a pipe."""
    tree = os.path.join(work, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    for name, content in texts.items():
        path = os.path.join(tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not name.endswith("/"):
            open(path, "wb").write(content)
    # Streamed archives name their entries in this order, so that the last
    # one has content and its sizes only in its data descriptor.
    files = sorted((name for name in texts if not name.endswith("/")), key=lambda name: len(texts[name]))
    ordered = [name.rstrip("/") for name in texts if name.endswith("/")] + files
    made = []
    if shutil.which("zip"):
        path = os.path.join(work, "infozip.zip")
        if os.path.exists(path):
            os.remove(path)
        subprocess.run(["zip", "-q", "-r", path, "."], cwd=tree, check=True)
        made.append(path)
        made.append(streamed(["zip", "-q", "-"] + ordered, tree, os.path.join(work, "infozip-streamed.zip")))
        # An entry "-" read from a pipe gets a ZIP64 header with zero sizes
        # and a 24-byte descriptor: alone, last, and before other entries.
        piped = texts["Local/com.microsoft.__Messages/Inbox/message_00000.xml"]
        for label, names in (("alone", ["-"]), ("last", ordered + ["-"]), ("first", ["-"] + ordered)):
            made.append(streamed(["zip", "-q", "-"] + names, tree,
                                 os.path.join(work, f"infozip-stdin-{label}.zip"), stdin=piped))
    if shutil.which("bsdtar"):
        # bsdtar writes data descriptors even to a file, and pads its output
        # with zeros after the end record.
        path = os.path.join(work, "bsdtar.zip")
        subprocess.run(["bsdtar", "--format", "zip", "-cf", path, "."], cwd=tree, check=True)
        made.append(path)
        made.append(streamed(["bsdtar", "--format", "zip", "-cf", "-"] + ordered, tree,
                             os.path.join(work, "bsdtar-streamed.zip")))
    if shutil.which("jar"):
        made.append(streamed(["jar", "c"] + ordered, tree, os.path.join(work, "jar-streamed.zip")))
    return made


def wrong_directory_offsets(inspect, work, archive):
    """A streamed archive whose end record states a wrong directory offset
    lists and extracts as the intact one (which compare checked against
    zipfile): unzip counts the directory back from the end record. zipfile
    itself takes the difference for bytes put before the archive and fails."""
    data = open(archive, "rb").read()
    end = data.rindex(b"PK\5\6")
    intact = run([inspect, "list", archive]).stdout
    last = str(intact.count(b"\n") - 1)
    for offset in (0, len(data) + 100, end + 1):
        path = os.path.join(work, f"wrong-offset-{offset}-{os.path.basename(archive)}")
        open(path, "wb").write(data[:end + 16] + struct.pack("<I", offset) + data[end + 20:])
        listed = run([inspect, "list", path])
        if listed.returncode != 0 or listed.stdout != intact:
            fail(path, f"listed differently from the intact archive: {listed.stdout!r}")
            continue
        if run([inspect, "cat", path, last]).stdout != run([inspect, "cat", archive, last]).stdout:
            fail(path, f"entry {last}: cat differs from the intact archive")


# The bidirectional controls: on a terminal that shows right-to-left text they
# reorder what follows, so that a name shows as another.
BIDI_CONTROLS = "\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"


def octal(text):
    return "".join(f"\\{b:03o}" for b in text.encode("utf-8"))


# Names that would drive a terminal, and how list shows them: every control
# character (C0, DEL, C1, bidirectional) as a backslash and the octal digits
# of its UTF-8 bytes, a backslash doubled. Python writes the non-ASCII ones
# with flag bit 11.
HOSTILE_NAMES = (
    ("title\x1b]0;owned\x07.xml", "title\\033]0;owned\\007.xml"),
    ("clip\x1b]52;c;aGk=\x1b\\.xml", "clip\\033]52;c;aGk=\\033\\\\.xml"),
    ("clear\x1b[2J\x1b[H.xml", "clear\\033[2J\\033[H.xml"),
    ("over\rwrite.xml", "over\\015write.xml"),
    ("line\nbreak\ttab\x08\x7f.xml", "line\\012break\\011tab\\010\\177.xml"),
    ("csi\u009b2J/\u00dcbersicht.xml", "csi\\302\\2332J/\u00dcbersicht.xml"),
    ("back\\slash\\033.xml", "back\\\\slash\\\\033.xml"),
    ("Local/\u202egnp.exe/", "Local/\\342\\200\\256gnp.exe/"),
    ("bidi " + BIDI_CONTROLS + " \u05d0\u05d1.xml", "bidi " + octal(BIDI_CONTROLS) + " \u05d0\u05d1.xml"),
)


def hostile_names(inspect, work):
    """list shows names that hold control characters without a control byte,
    one entry per line, in the escaped form of HOSTILE_NAMES."""
    path = os.path.join(work, "hostile-names.zip")
    with zipfile.ZipFile(path, "w") as z:
        for name, _ in HOSTILE_NAMES:
            z.writestr(zipfile.ZipInfo(name, date_time=(2018, 6, 21, 3, 26, 46)), b"x")
        # A plain header without flag bit 11 whose name holds the byte 0x9B (a
        # C1 control in ISO 8859-1), patched in after writing.
        z.writestr(zipfile.ZipInfo("latin?[2J.xml", date_time=(2018, 6, 21, 3, 26, 46)), b"x")
    data = open(path, "rb").read().replace(b"latin?", b"latin\x9b")
    open(path, "wb").write(data)
    listed = run([inspect, "list", path])
    controls = [b for b in listed.stdout if b < 0x20 and b not in b"\t\n" or b == 0x7F]
    text = listed.stdout.decode("utf-8")
    controls += [c for c in text if 0x80 <= ord(c) <= 0x9F or c in BIDI_CONTROLS]
    if listed.returncode != 0 or controls:
        fail(path, f"list exited {listed.returncode} and printed controls {controls!r}")
        return
    names = [line.split("\t", 4)[4] for line in text.split("\n")[:-1]]
    want = [shown for _, shown in HOSTILE_NAMES] + ["latin\\302\\233[2J.xml"]
    if names != want:
        fail(path, f"listed {names!r}, expected {want!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--make-sample", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    sample = os.path.join(args.work, "Sample.olm")
    subprocess.run([args.make_sample, "--out", sample], check=True)
    compare(args.inspect, sample)
    made, texts = python_archives(args.work)
    for path in made:
        compare(args.inspect, path)
    for path in tool_archives(args.work, texts):
        compare(args.inspect, path)
    for path in made:
        if "streamed" in path:
            wrong_directory_offsets(args.inspect, args.work, path)
    hostile_names(args.inspect, args.work)

    # Failures: one line on standard error and exit status 1.
    missing = run([args.inspect, "list", os.path.join(args.work, "missing.olm")])
    if missing.returncode != 1 or missing.stderr.decode().count("\n") != 1 or b"cant open source file" not in missing.stderr:
        fail("missing.olm", f"list of a missing file: exit {missing.returncode}, {missing.stderr!r}")
    out_of_range = run([args.inspect, "cat", sample, "100000"])
    if out_of_range.returncode != 1 or out_of_range.stderr.decode().count("\n") != 1:
        fail("Sample.olm", f"cat of a missing entry: exit {out_of_range.returncode}")
    huge = os.path.join(args.work, "huge-claim.zip")
    with open(huge, "wb") as f:  # a stored entry claiming 4 GiB - 2
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, 0, 0xFFFFFFFE, 0xFFFFFFFE, 1, 0) + b"a")
        f.write(b"\0" * 40)
    too_big = run([args.inspect, "cat", huge, "0"])
    if too_big.returncode != 1 or too_big.stderr.decode().count("\n") != 1:
        fail("huge-claim.zip", f"cat of an absurd entry: exit {too_big.returncode}")

    for line in FAILURES:
        print(line, file=sys.stderr)
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
