#!/usr/bin/env python3
"""Packs a folder into a ZIP archive whose bytes depend only on the files' contents and names.

usage: reproducible_zip.py ARCHIVE FOLDER EPOCH

Every file under FOLDER goes in under FOLDER's own name, in byte order of the names, with
the time stamp EPOCH (seconds since 1970, UTC; ZIP cannot hold a time before 1980), no
owner or permission bits, and the same compression. Nothing of the machine, the user, the
folder's place or the files' own times reaches the archive.
"""
import os
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[2])
    archive, folder, epoch = sys.argv[1], sys.argv[2].rstrip("/"), int(sys.argv[3])
    stamp = time.gmtime(max(epoch, DOS_EPOCH))[:6]
    root = os.path.basename(folder)
    names = []
    for parent, _, files in os.walk(folder):
        for name in files:
            names.append(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/"))
    names.sort(key=lambda n: n.encode("utf-8"))

    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as zip_file:
        for name in names:
            entry = zipfile.ZipInfo(root + "/" + name, date_time=stamp)
            entry.create_system = 0  # MS-DOS: no Unix owner or mode
            entry.external_attr = 0x20  # the archive attribute only
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, name), "rb") as source:
                zip_file.writestr(entry, source.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    main()
