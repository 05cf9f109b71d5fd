#!/usr/bin/env python3
"""Writes assets/data/prayer-cities.json, the city list of the prayer settings.

Bangladesh's main cities come first, with their own coordinates; then one city per zone of the
time-zone database's zone1970.tab (the zone's principal city, its coordinates and the country of
its first country code), in the order of their labels. Research stations (Antarctica/*) are left
out: they are not places anyone picks as a city.

Usage: gen_prayer_cities.py [--zoneinfo /usr/share/zoneinfo] [--out assets/data/prayer-cities.json]
(the zoneinfo folder comes with Debian's tzdata package). The test of the settings form checks
that the application's zone database knows every zone of the list.
"""

import argparse
import json
import os
import re
import sys

BANGLADESH = [
    # label, latitude, longitude
    ('Dhaka', 23.8103, 90.4125),
    ('Chattogram', 22.3569, 91.7832),
    ('Khulna', 22.8456, 89.5403),
    ('Rajshahi', 24.3745, 88.6042),
    ('Sylhet', 24.8949, 91.8687),
    ('Barishal', 22.7010, 90.3535),
    ('Rangpur', 25.7439, 89.2752),
    ('Mymensingh', 24.7471, 90.4203),
    ('Cumilla', 23.4607, 91.1809),
    ('Narayanganj', 23.6238, 90.4990),
    ('Gazipur', 23.9999, 90.4203),
    ('Bogura', 24.8465, 89.3773),
    ('Jashore', 23.1664, 89.2081),
    ("Cox's Bazar", 21.4272, 92.0058),
]

# Zones newer than the ICU of the platforms we build on (Debian 12 ships ICU 72). The settings form
# accepts only zones that ICU knows, so a city in one of these could never be saved.
NEWER_THAN_ICU = {'America/Ciudad_Juarez', 'America/Coyhaique'}

COORDINATES = re.compile(r'^([+-])(\d{2})(\d{2})(\d{2})?([+-])(\d{3})(\d{2})(\d{2})?$')


def fail(message):
    sys.exit('gen_prayer_cities: ' + message)


def degrees(sign, whole, minutes, seconds):
    value = int(whole) + int(minutes) / 60 + int(seconds or 0) / 3600
    return round(-value if sign == '-' else value, 4)


def table(path):
    with open(path, encoding='utf-8') as source:
        for line in source:
            if line.startswith('#') or not line.strip():
                continue
            yield line.rstrip('\n').split('\t')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--zoneinfo', default='/usr/share/zoneinfo')
    parser.add_argument('--out', default=os.path.join(
        os.path.dirname(__file__), '..', 'assets', 'data', 'prayer-cities.json'))
    args = parser.parse_args()

    countries = {fields[0]: fields[1] for fields in table(os.path.join(args.zoneinfo, 'iso3166.tab'))}
    cities = [{'label': label, 'country': countries['BD'], 'latitude': latitude,
               'longitude': longitude, 'timeZone': 'Asia/Dhaka'}
              for label, latitude, longitude in BANGLADESH]
    taken = {(city['label'], city['country']) for city in cities}

    zones = []
    for fields in table(os.path.join(args.zoneinfo, 'zone1970.tab')):
        codes, place, zone = fields[0], fields[1], fields[2]
        if zone.startswith('Antarctica/') or zone in NEWER_THAN_ICU:
            continue
        match = COORDINATES.match(place)
        if not match:
            fail('%s: unreadable coordinates %s' % (zone, place))
        code = codes.split(',')[0]
        if code not in countries:
            fail('%s: unknown country code %s' % (zone, code))
        label = zone.rsplit('/', 1)[-1].replace('_', ' ')
        if (label, countries[code]) in taken:
            continue
        taken.add((label, countries[code]))
        zones.append({'label': label, 'country': countries[code],
                      'latitude': degrees(*match.group(1, 2, 3, 4)),
                      'longitude': degrees(*match.group(5, 6, 7, 8)), 'timeZone': zone})
    zones.sort(key=lambda city: (city['label'].casefold(), city['country']))

    lines = [json.dumps(city, ensure_ascii=False) for city in cities + zones]
    with open(args.out, 'w', encoding='utf-8') as out:
        out.write('[\n' + ',\n'.join(lines) + '\n]\n')


if __name__ == '__main__':
    main()
