"""Validates scene and template files against the scene-file JSON Schema.

Usage: validate_scenes.py SCHEMA [--scene FILE | --template FILE]...
Prints one line per problem; exits 0 when every file is valid, 1 when one is
not, 2 on a usage or reading error.
"""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) < 2 or len(argv) % 2 != 0:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft7Validator.check_schema(schema)
    except (OSError, ValueError, jsonschema.SchemaError) as e:
        print(f"schema {argv[1]}: {e}", file=sys.stderr)
        return 2
    template_schema = {"definitions": schema["definitions"], "$ref": "#/definitions/templateFile"}
    validators = {
        "--scene": jsonschema.Draft7Validator(schema),
        "--template": jsonschema.Draft7Validator(template_schema),
    }
    bad = 0
    for kind, path in zip(argv[2::2], argv[3::2]):
        if kind not in validators:
            print(f"unknown option {kind}", file=sys.stderr)
            return 2
        try:
            with open(path, encoding="utf-8") as f:
                doc = json.load(f)
        except (OSError, ValueError) as e:
            print(f"{path}: {e}")
            bad += 1
            continue
        errors = sorted(validators[kind].iter_errors(doc), key=lambda e: list(e.absolute_path))
        for e in errors:
            where = "/".join(str(p) for p in e.absolute_path) or "(root)"
            print(f"{path}: {where}: {e.message}")
        bad += bool(errors)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
