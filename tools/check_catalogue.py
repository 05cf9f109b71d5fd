#!/usr/bin/env python3
"""Checks the message catalogue's data (src/core/data/catalogue/*.json).

Structure: every family file well formed and laid out one key per line, every key of every family
present once with exactly the texts "en", "bn" and "ar". Texts: each pattern parses as the app
will parse it (ICU MessagePattern, through the catalogue_syntax helper), uses only plain
placeholders, plural and select blocks, has no "#" outside a plural case, carries the same
arguments of the same kinds as the key's other texts and the same select cases, and has plural
blocks that cover its language's plural categories (Arabic: zero, one, two, few, many, other,
where "=0", "=1", "=2" may stand for the first three; Bengali: one, other) and no category that
the language never chooses.

With --allow-missing, empty texts (not written yet) are counted and reported but do not fail;
every written text is still checked. Without it, an empty text is a fault.

--write-layout rewrites the files in the catalogue's layout (one key per line, non-ASCII as is)
without changing their content.
"""

import argparse
import hashlib
import json
import os
import subprocess
import sys
from collections import Counter, OrderedDict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_catalogue import FAMILIES, LANGUAGES, TOTAL_KEYS, CatalogueError, load  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "src", "core", "data", "catalogue")

# The plural categories each language chooses (CLDR), and the exact cases that cover one of them
# completely.
CATEGORIES = {
    "en": {"one", "other"},
    "bn": {"one", "other"},
    "ar": {"zero", "one", "two", "few", "many", "other"},
}
REQUIRED = {
    "en": {"other"},
    "bn": {"one", "other"},
    "ar": {"zero", "one", "two", "few", "many", "other"},
}
EXACT_COVERS = {"ar": {0: "zero", 1: "one", 2: "two"}}
KINDS = {"none", "plural", "select"}

# SHA-256 of every key in catalogue order, one per line: a renamed, lost or moved key changes it.
KEY_LIST_SHA256 = "8c172cb35d964a24cf011bcfa24818884d06a06e905c04a5d925bd989babd6e5"


def layout(data):
    lines = ["{"]
    items = list(data.items())
    for index, (key, texts) in enumerate(items):
        entry = "  " + json.dumps(key, ensure_ascii=False) + ": {" + ", ".join(
            f'"{language}": ' + json.dumps(texts[language], ensure_ascii=False)
            for language in LANGUAGES
        ) + "}"
        lines.append(entry + ("," if index + 1 < len(items) else ""))
    lines.append("}")
    return "\n".join(lines) + "\n"


def source_files(directory):
    return sorted(
        os.path.join(directory, name) for name in os.listdir(directory) if name.endswith(".json")
    )


def describe(helper, patterns):
    """[(id, pattern)] -> {id: description} from the catalogue_syntax helper."""
    request = json.dumps([{"id": i, "pattern": p} for i, p in patterns], ensure_ascii=False)
    run = subprocess.run(
        [helper], input=request.encode("utf-8"), stdout=subprocess.PIPE, check=False
    )
    if run.returncode != 0:
        raise CatalogueError(f"{helper} failed with status {run.returncode}")
    return {item["id"]: item for item in json.loads(run.stdout.decode("utf-8"))}


def text_faults(language, description):
    faults = []
    if description["error"]:
        return [f"does not parse: {description['error']}"]
    if description["strayPounds"]:
        faults.append('has a "#" outside a plural case')
    for argument in description["arguments"]:
        name, kind = argument["name"], argument["kind"]
        if kind not in KINDS:
            faults.append(f"argument {name!r} uses the unsupported style {kind!r}")
        if argument["offset"]:
            faults.append(f"plural {name!r} uses an offset")
        if kind != "plural":
            continue
        keywords = set(argument["keywords"])
        for keyword in sorted(keywords - CATEGORIES[language]):
            faults.append(f"plural {name!r} has the case {keyword!r}, never chosen in {language}")
        covered = keywords | {
            EXACT_COVERS.get(language, {}).get(value)
            for value in argument["exact"]
            if value == int(value)
        }
        missing = [c for c in ("zero", "one", "two", "few", "many", "other")
                   if c in REQUIRED[language] and c not in covered]
        if missing:
            faults.append(f"plural {name!r} lacks the case(s) {', '.join(missing)}")
    return faults


def shape(description):
    """What must agree between the texts of one key: argument kinds and select cases."""
    kinds = {}
    cases = {}
    for argument in description["arguments"]:
        kinds.setdefault(argument["name"], set()).add(argument["kind"])
        if argument["kind"] == "select":
            cases.setdefault(argument["name"], set()).update(argument["keywords"])
    return kinds, cases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--allow-missing", action="store_true",
                        help="report empty texts instead of failing on them")
    parser.add_argument("--syntax", default=os.path.join(ROOT, "build", "tests",
                                                         "catalogue_syntax"),
                        help="the catalogue_syntax helper built with the tests")
    parser.add_argument("--data", default=DATA)
    parser.add_argument("--write-layout", action="store_true")
    parser.add_argument("--limit", type=int, default=40, help="faults shown per kind")
    args = parser.parse_args()

    faults = []
    files = source_files(args.data)
    try:
        entries = load(files)
    except CatalogueError as error:
        print(f"check_catalogue: {error}")
        return 1

    # Layout: the files are edited by hand and by scripts; keep them diff-friendly.
    by_file = OrderedDict()
    for key, texts, path in entries:
        by_file.setdefault(path, OrderedDict())[key] = texts
    for path, data in by_file.items():
        with open(path, encoding="utf-8") as handle:
            written = handle.read()
        if written != layout(data):
            if args.write_layout:
                with open(path, "w", encoding="utf-8") as handle:
                    handle.write(layout(data))
                print(f"rewrote {os.path.relpath(path, ROOT)}")
            else:
                faults.append(f"{os.path.basename(path)}: not in the catalogue layout "
                              "(one key per line, non-ASCII unescaped; --write-layout fixes it)")

    counts = Counter(key.split(".")[0] for key, _, _ in entries)
    for family, expected in FAMILIES.items():
        if counts[family] != expected:
            faults.append(f"family {family}: {counts[family]} keys, expected {expected}")
    if len(entries) != TOTAL_KEYS:
        faults.append(f"{len(entries)} keys, expected {TOTAL_KEYS}")
    key_list = "\n".join(key for key, _, _ in entries).encode("utf-8")
    if hashlib.sha256(key_list).hexdigest() != KEY_LIST_SHA256:
        faults.append("the keys differ from the catalogue's key list (a key renamed, lost, added "
                      "or moved; see git diff)")

    if not os.access(args.syntax, os.X_OK):
        print(f"check_catalogue: no syntax helper at {args.syntax} (build the tests first)")
        return 1
    patterns = [
        (f"{language}:{key}", texts[language])
        for key, texts, _ in entries
        for language in LANGUAGES
        if texts[language]
    ]
    described = describe(args.syntax, patterns)

    missing = Counter()
    for key, texts, _ in entries:
        shapes = {}
        for language in LANGUAGES:
            if not texts[language]:
                missing[language] += 1
                continue
            description = described[f"{language}:{key}"]
            for fault in text_faults(language, description):
                faults.append(f"{key} [{language}]: {fault}")
            if not description["error"]:
                shapes[language] = shape(description)
        if len(shapes) > 1:
            reference_language = next(iter(shapes))
            kinds, cases = shapes[reference_language]
            for language, (other_kinds, other_cases) in shapes.items():
                if other_kinds != kinds:
                    faults.append(f"{key} [{language}]: arguments {describe_kinds(other_kinds)} "
                                  f"differ from [{reference_language}] {describe_kinds(kinds)}")
                elif other_cases != cases:
                    faults.append(f"{key} [{language}]: select cases {sorted_cases(other_cases)} "
                                  f"differ from [{reference_language}] {sorted_cases(cases)}")

    written = sum(1 for _, texts, _ in entries for language in LANGUAGES if texts[language])
    print(f"catalogue: {len(entries)} keys in {len(files)} files; {written} of "
          f"{len(entries) * len(LANGUAGES)} texts written")
    for language in LANGUAGES:
        if missing[language]:
            print(f"  {language}: {missing[language]} texts not written yet")
    if missing and not args.allow_missing:
        faults.append("texts not written yet: " + ", ".join(
            f"{language} {count}" for language, count in missing.items()))
    if faults:
        print(f"{len(faults)} fault(s):")
        for fault in faults[: args.limit]:
            print(f"  {fault}")
        if len(faults) > args.limit:
            print(f"  … and {len(faults) - args.limit} more (--limit)")
        return 1
    print("no faults")
    return 0


def describe_kinds(kinds):
    return "{" + ", ".join(f"{name}: {'/'.join(sorted(k))}" for name, k in sorted(kinds.items())) + "}"


def sorted_cases(cases):
    return "{" + ", ".join(f"{name}: {sorted(c)}" for name, c in sorted(cases.items())) + "}"


if __name__ == "__main__":
    sys.exit(main())
