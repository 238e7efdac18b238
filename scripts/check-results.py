#!/usr/bin/env python3
"""Checks result files against their JSON Schema: every file given, or every
.json in a folder given. Exits 1 naming each file that does not hold."""
import json
import pathlib
import sys

import jsonschema


def main(schema_path, *paths):
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(
        schema, format_checker=jsonschema.Draft202012Validator.FORMAT_CHECKER)
    files = []
    for path in map(pathlib.Path, paths):
        files += sorted(path.glob("*.json")) if path.is_dir() else [path]
    if not files:
        print("no result files to check", file=sys.stderr)
        return 1
    failed = 0
    for file in files:
        errors = list(validator.iter_errors(json.loads(file.read_text(encoding="utf-8"))))
        for error in errors:
            print(f"{file}: {'/'.join(map(str, error.absolute_path))}: {error.message}")
        failed += bool(errors)
    print(f"{len(files) - failed} of {len(files)} result files hold to the schema")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
