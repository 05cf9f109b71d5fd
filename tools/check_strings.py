#!/usr/bin/env python3
"""Checks the interface translation tables in src/core/data/strings/.

The three fixed tables (tableT-NN.json) keep their keys byte for byte; the application's own
table (project-NN.json) holds the texts they lack and is checked for the same format and
renderings, for keys standing once, and for keys the fixed tables already render (never
reached, since it is tried after them).

Structural faults always fail: chunk files and their sizes, the file format (a JSON array, one
{"en", "bn", "ar"} entry per line), the English keys (count, order and bytes of each table),
renderings that lose or add a placeholder, and renderings that drop the product or community name.
Missing renderings (an empty "bn" or "ar" of a non-empty key) fail too, unless --allow-missing is
given, which only reports them while they are still being authored.

Usage: check_strings.py [--allow-missing] [--list-missing] [DIRECTORY]
"""

import argparse
import glob
import hashlib
import json
import os
import re
import sys

CHUNK_SIZE = 200
# Entries of each table and a digest of its English keys in stored order; the keys are the
# screens' texts byte for byte, so they never change here.
TABLES = {
    1: (556, '6acf1a775014b6013e235ddd81a9bf948a655378eab6fc0d885267ec7605ff80'),
    2: (379, 'e7d2dd76c6ffaa5051d1112258781719294b5d0deaa15a3b556d7a47f5511af2'),
    3: (2068, '68d67832675bce3c2125102a715a9fb6b767e20f579ea8402e4380f3cbfb26eb'),
}
DISTINCT_KEYS = 2541
KEYS_IN_SEVERAL_TABLES = 415
LANGUAGES = ('bn', 'ar')
NAMES = ('Tavrin', 'Zezud')
ARGUMENT_NAME = re.compile(r'\s*([A-Za-z_][A-Za-z0-9_]*)\s*([,}])')


def placeholders(pattern):
    """The arguments a text uses: each "{name}", and the argument of each plural or select block
    ("{count, plural, one {…} other {…}}"), whose cases may hold further placeholders. A "{"
    that starts no argument (such as a case's "{# day}") is text."""
    found = []
    depth_of_case = []  # for each open block: the brace depth at which its cases open
    depth = 0
    index = 0
    while index < len(pattern):
        char = pattern[index]
        if char == '{':
            depth += 1
            in_case_list = depth_of_case and depth == depth_of_case[-1]
            match = None if in_case_list else ARGUMENT_NAME.match(pattern, index + 1)
            if match:
                found.append('{%s}' % match.group(1))
                if match.group(2) == '}':
                    depth -= 1
                    index = match.end()
                    continue
                # A block: its cases open one level deeper than the block itself.
                depth_of_case.append(depth + 1)
                close = pattern.find(',', match.end())
                index = match.end() if close < 0 else close + 1
                continue
        elif char == '}':
            if depth_of_case and depth == depth_of_case[-1] - 1:
                depth_of_case.pop()
            depth -= 1
        index += 1
    return sorted(set(found))


CHUNK_NAME = re.compile(r'^table(\d+)-(\d+)\.json$')
PROJECT_CHUNK_NAME = re.compile(r'^project-(\d{2})\.json$')


def canonical(entries):
    lines = [json.dumps({'en': e['en'], 'bn': e['bn'], 'ar': e['ar']}, ensure_ascii=False)
             for e in entries]
    if not lines:
        return '[\n]\n'
    return '[\n' + ',\n'.join('  ' + line for line in lines) + '\n]\n'


def key_digest(keys):
    return hashlib.sha256(json.dumps(keys, ensure_ascii=False).encode('utf-8')).hexdigest()


def expected_chunks():
    names = []
    for table, (count, _) in TABLES.items():
        for chunk in range((count + CHUNK_SIZE - 1) // CHUNK_SIZE):
            size = min(CHUNK_SIZE, count - chunk * CHUNK_SIZE)
            names.append(('table%d-%02d.json' % (table, chunk + 1), table, size))
    return names


def check(directory, allow_missing, list_missing):
    faults = []
    missing_total = 0
    present = sorted(os.path.basename(p) for p in glob.glob(os.path.join(directory, '*.json')))
    expected = expected_chunks()
    project_chunks = [name for name in present if PROJECT_CHUNK_NAME.match(name)]
    for name in present:
        if name not in [e[0] for e in expected] and name not in project_chunks:
            faults.append('%s: not a chunk of the tables' % name)
    expected = expected + [(name, 'own', None) for name in project_chunks]

    keys_by_table = {table: [] for table in list(TABLES) + ['own']}
    for name, table, size in expected:
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            faults.append('%s: missing' % name)
            continue
        with open(path, encoding='utf-8', newline='') as f:
            text = f.read()
        try:
            entries = json.loads(text)
        except ValueError as error:
            faults.append('%s: not JSON (%s)' % (name, error))
            continue
        if not isinstance(entries, list):
            faults.append('%s: not a JSON array' % name)
            continue
        shaped = True
        for index, entry in enumerate(entries):
            if (not isinstance(entry, dict) or sorted(entry) != ['ar', 'bn', 'en']
                    or not all(isinstance(entry[k], str) for k in ('en', 'bn', 'ar'))):
                faults.append('%s:%d: an entry must be exactly {"en", "bn", "ar"} with texts'
                              % (name, index + 2))
                shaped = False
        if not shaped:
            continue
        if size is not None and len(entries) != size:
            faults.append('%s: %d entries, expected %d' % (name, len(entries), size))
        if text != canonical(entries):
            faults.append('%s: not in the fixed format (a JSON array, one entry per line as '
                          '{"en": …, "bn": …, "ar": …}, UTF-8 without escaping non-ASCII, '
                          'a trailing newline)' % name)

        missing = {language: [] for language in LANGUAGES}
        for index, entry in enumerate(entries):
            line = index + 2
            key = entry['en']
            keys_by_table[table].append(key)
            wanted = placeholders(key)
            for language in LANGUAGES:
                rendering = entry[language]
                if key == '':
                    if rendering != '':
                        faults.append('%s:%d: the empty text must stay empty in %s'
                                      % (name, line, language))
                    continue
                if rendering == '':
                    missing[language].append((line, key))
                    continue
                found = placeholders(rendering)
                if found != wanted:
                    lost = [p for p in wanted if p not in found]
                    added = [p for p in found if p not in wanted]
                    faults.append('%s:%d: %s rendering of %r %s' % (
                        name, line, language, key,
                        '; '.join(filter(None, [
                            lost and 'loses ' + ', '.join(lost),
                            added and 'adds ' + ', '.join(added)]))))
                for product in NAMES:
                    if key.count(product) > rendering.count(product):
                        faults.append('%s:%d: %s rendering of %r must keep the name %s as it is'
                                      % (name, line, language, key, product))
        counts = ', '.join('%s %d' % (language, len(missing[language])) for language in LANGUAGES)
        print('%s: %d entries; missing %s' % (name, len(entries), counts))
        for language in LANGUAGES:
            missing_total += len(missing[language])
            if list_missing or not allow_missing:
                for line, key in missing[language]:
                    print('  %s:%d: no %s rendering for %r' % (name, line, language, key))

    for table, (count, digest) in TABLES.items():
        keys = keys_by_table[table]
        if len(keys) != count:
            faults.append('table %d: %d entries, expected %d' % (table, len(keys), count))
        if len(set(keys)) != len(keys):
            faults.append('table %d: a key stands twice' % table)
        if key_digest(keys) != digest:
            faults.append('table %d: its English keys were changed, reordered, added or removed'
                          % table)
    own = keys_by_table['own']
    if len(set(own)) != len(own):
        faults.append("the application's own table holds a key twice")
    fixed = set(key for table in TABLES for key in keys_by_table[table])
    for key in own:
        if key in fixed:
            faults.append("the application's own table holds %r, which a fixed table renders"
                          % key)
    every = [key for table in TABLES for key in keys_by_table[table]]
    distinct = set(every)
    several = sum(1 for key in distinct
                  if sum(key in set(keys_by_table[t]) for t in TABLES) >= 2)
    if len(distinct) != DISTINCT_KEYS:
        faults.append('%d distinct texts, expected %d' % (len(distinct), DISTINCT_KEYS))
    if several != KEYS_IN_SEVERAL_TABLES:
        faults.append('%d texts in two or three tables, expected %d'
                      % (several, KEYS_IN_SEVERAL_TABLES))

    for fault in faults:
        print('FAULT ' + fault)
    print('%d structural faults, %d missing renderings%s' % (
        len(faults), missing_total, ' (allowed for now)' if allow_missing and missing_total else ''))
    return not faults and (allow_missing or missing_total == 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--allow-missing', action='store_true',
                        help='report missing renderings without failing')
    parser.add_argument('--list-missing', action='store_true',
                        help='list every missing rendering even with --allow-missing')
    parser.add_argument('directory', nargs='?', default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'core', 'data', 'strings'))
    args = parser.parse_args()
    return 0 if check(args.directory, args.allow_missing, args.list_missing) else 1


if __name__ == '__main__':
    sys.exit(main())
