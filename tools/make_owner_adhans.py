#!/usr/bin/env python3
"""Makes the three built-in adhan stand-ins in assets/audio/owner-v1/.

They are synthesised tone phrases, not recordings: each is a slow melody of soft sine tones with
a little vibrato and a drone beneath it, 20 to 40 seconds long, encoded as MP3 by `lame` with an
ID3 tag that says it was synthesised. Run it, then copy the lengths and digests it prints into
src/core/owner_ringtones.cpp (the application refuses any other file).

    tools/make_owner_adhans.py [output folder]
"""

import hashlib
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 22050

# Each phrase: (file name, title, base frequency of the drone, notes as (semitones above A4, beats)).
PHRASES = [
    ("beautifull_azan.mp3", "Tavrin tone phrase 1 (synthesised)", 110.0, 0.62,
     [(0, 3), (3, 1), (5, 2), (3, 1), (0, 3), (-2, 1), (0, 4), (5, 2), (7, 2), (8, 1), (7, 1),
      (5, 2), (3, 2), (0, 4), (3, 2), (5, 1), (3, 1), (2, 2), (0, 6)]),
    ("azan.mp3", "Tavrin tone phrase 2 (synthesised)", 98.0, 0.55,
     [(-2, 2), (0, 2), (2, 3), (0, 1), (-2, 2), (-5, 4), (-2, 2), (2, 2), (3, 3), (2, 1), (0, 2),
      (-2, 4), (0, 2), (2, 1), (0, 1), (-2, 2), (-5, 2), (-2, 6)]),
    ("azan (1).mp3", "Tavrin tone phrase 3 (synthesised)", 130.81, 0.7,
     [(3, 4), (5, 2), (7, 2), (8, 3), (7, 1), (5, 2), (3, 4), (0, 2), (3, 2), (5, 4), (3, 2),
      (2, 2), (0, 4), (-2, 2), (0, 6)]),
]


def phrase_samples(drone, beat, notes):
    total_beats = sum(length for _, length in notes)
    count = int((total_beats * beat + 1.5) * RATE)
    samples = [0.0] * count
    # A quiet open fifth under the melody, fading in and out.
    for i in range(count):
        t = i / RATE
        swell = min(1.0, t / 2.0, (count / RATE - t) / 2.0)
        samples[i] = 0.05 * swell * (math.sin(2 * math.pi * drone * t)
                                     + 0.5 * math.sin(2 * math.pi * drone * 1.5 * t))
    start = 0.5
    for semitones, length in notes:
        frequency = 440.0 * 2 ** (semitones / 12)
        duration = length * beat
        first = int(start * RATE)
        last = min(count, int((start + duration + 0.25) * RATE))
        for i in range(first, last):
            d = (i - first) / RATE
            attack = min(1.0, d / 0.08)
            release = max(0.0, min(1.0, (duration + 0.25 - d) / 0.3))
            vibrato = 1 + 0.004 * math.sin(2 * math.pi * 5.0 * d) * min(1.0, d / 0.5)
            phase = 2 * math.pi * frequency * vibrato * d
            tone = math.sin(phase) + 0.25 * math.sin(2 * phase) + 0.08 * math.sin(3 * phase)
            samples[i] += 0.22 * attack * release * tone
        start += duration
    return samples


def write_wav(path, samples):
    peak = max(abs(s) for s in samples) or 1.0
    scale = 0.8 * 32767 / peak
    with open(path, "wb") as out:
        data = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
        out.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16))
        out.write(b"data" + struct.pack("<I", len(data)) + data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets/audio/owner-v1")
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for name, title, drone, beat, notes in PHRASES:
            samples = phrase_samples(drone, beat, notes)
            seconds = len(samples) / RATE
            assert 20 <= seconds <= 40, (name, seconds)
            wav = os.path.join(scratch, "phrase.wav")
            write_wav(wav, samples)
            target = os.path.join(folder, name)
            subprocess.run(["lame", "--quiet", "-m", "m", "-b", "48", "--resample", "22.05",
                            "--id3v2-only", "--tt", title, "--ta", "Tavrin",
                            "--tc", "Synthesised tones; not a recording", wav, target],
                           check=True)
            data = open(target, "rb").read()
            print(f"{name}: {seconds:.1f} s, {len(data)} bytes, "
                  f"sha256 {hashlib.sha256(data).hexdigest()}")


if __name__ == "__main__":
    main()
