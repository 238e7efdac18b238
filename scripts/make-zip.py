#!/usr/bin/env python3
"""Writes a zip whose bytes depend only on the files' names and contents.

Usage: make-zip.py <zip> <file>...
The entries keep the order given, carry the time of SOURCE_DATE_EPOCH (UTC),
plain read-write permissions and no extra fields, so the same files always
give the same zip.
"""
import os
import sys
import time
import zipfile


def main():
    target, files = sys.argv[1], sys.argv[2:]
    stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))
    # The zip format counts from 1980.
    date_time = max((1980, 1, 1, 0, 0, 0), tuple(stamp[:6]))
    with zipfile.ZipFile(target, "w") as archive:
        for path in files:
            entry = zipfile.ZipInfo(os.path.basename(path), date_time)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 3  # Unix, so that the permissions below count
            entry.external_attr = 0o100644 << 16
            with open(path, "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
