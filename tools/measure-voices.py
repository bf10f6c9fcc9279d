#!/usr/bin/env python3
"""Measures how the parts of a tune sit against each other once rendered.

Each part (a voice's channel, the chord and bass of the guitar chords, the drums) is rendered
alone with the render's synthesizer settings, from the tune's own MIDI with the other parts'
notes silenced, so every part keeps its timing. For each part it prints the level while it
plays, the level against the melody where both play (median of 0.5 s windows), how often it
comes within 3 dB of the melody, and octave-band levels.

    tools/measure-voices.py SOUNDFONT TUNE.abc [MELODY_VOICE]   (MELODY_VOICE: 1 unless given)
"""
import math
import os
import statistics
import struct
import subprocess
import sys
import tempfile

RATE = 22050
WINDOW = 0.5
BANDS = [(62, 125), (125, 250), (250, 500), (500, 1000), (1000, 2000), (2000, 4000), (4000, 8000)]


def read_vlq(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def midi_tracks(data):
    """The header and the tracks' raw bytes."""
    assert data[:4] == b"MThd"
    header_length = struct.unpack(">I", data[4:8])[0]
    header = data[: 8 + header_length]
    at = 8 + header_length
    tracks = []
    while at < len(data):
        kind, length = data[at : at + 4], struct.unpack(">I", data[at + 4 : at + 8])[0]
        tracks.append((kind, data[at + 8 : at + 8 + length]))
        at += 8 + length
    return header, tracks


def scan_events(track):
    """Yields (offset of the status byte or first data byte, status, data bytes) for channel
    events; running status is followed."""
    at = 0
    status = 0
    while at < len(track):
        _, at = read_vlq(track, at)
        if track[at] == 0xFF:
            length, end = read_vlq(track, at + 2)
            at = end + length
            continue
        if track[at] in (0xF0, 0xF7):
            length, end = read_vlq(track, at + 1)
            at = end + length
            continue
        if track[at] & 0x80:
            status = track[at]
            at += 1
        size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
        yield at, status, track[at : at + size]
        at += size


def parts_of(tracks):
    """Channel -> (track index, notes played) for every channel that plays notes."""
    parts = {}
    for index, (kind, track) in enumerate(tracks):
        if kind != b"MTrk":
            continue
        for _, status, data in scan_events(track):
            if status & 0xF0 == 0x90 and data[1] > 0:
                channel = status & 0x0F
                parts.setdefault(channel, [index, []])[1].append(data[0])
    return parts


def solo(data, keep):
    """The MIDI file with every note-on outside the channels in `keep` at velocity 0."""
    header, tracks = midi_tracks(data)
    out = bytearray(header)
    for kind, track in tracks:
        track = bytearray(track)
        if kind == b"MTrk":
            for at, status, _ in scan_events(bytes(track)):
                if status & 0xF0 == 0x90 and (status & 0x0F) not in keep:
                    track[at + 1] = 0
        out += kind + struct.pack(">I", len(track)) + track
    return bytes(out)


def render(soundfont, midi, wav):
    subprocess.run(["fluidsynth", "-n", "-i", "-q", "-F", wav, "-T", "wav", "-r", str(RATE),
                    "-g", "0.5", "-o", "synth.reverb.room-size=0.45", "-o",
                    "synth.reverb.damp=0.45", "-o", "synth.reverb.width=0.7", "-o",
                    "synth.reverb.level=0.5", soundfont, midi], check=True,
                   stdout=subprocess.DEVNULL)


def mono_samples(wav, *effects):
    raw = subprocess.run(["sox", wav, "-t", "raw", "-e", "floating-point", "-b", "32", "-c",
                          "1", "-"] + list(effects), check=True, capture_output=True).stdout
    return struct.unpack("<%df" % (len(raw) // 4), raw)


def db(power):
    return 10 * math.log10(power) if power > 1e-12 else -120.0


def window_levels(samples):
    size = int(RATE * WINDOW)
    return [db(sum(s * s for s in samples[i : i + size]) / size)
            for i in range(0, len(samples) - size + 1, size)]


def main():
    soundfont, abc = sys.argv[1], sys.argv[2]
    melody_voice = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    with tempfile.TemporaryDirectory() as work:
        midi = os.path.join(work, "tune.mid")
        subprocess.run(["abc2midi", abc, "-o", midi], check=True, stdout=subprocess.DEVNULL)
        data = open(midi, "rb").read()
        _, tracks = midi_tracks(data)
        parts = parts_of(tracks)
        note_tracks = sorted({track for track, _ in parts.values()})
        names = {}
        for channel, (track, notes) in sorted(parts.items()):
            if channel == 9:
                names[channel] = "drums"
            else:
                names[channel] = "track %d ch%d (median note %d)" % (
                    track, channel + 1, statistics.median(notes))
        # The melody voice's channel: its track is the voice's place among the note tracks.
        melody_track = note_tracks[melody_voice - 1]
        melody = [c for c, (t, _) in parts.items() if t == melody_track and c != 9][0]
        levels, bands = {}, {}
        for channel in sorted(parts):
            path = os.path.join(work, "solo%d" % channel)
            open(path + ".mid", "wb").write(solo(data, {channel}))
            render(soundfont, path + ".mid", path + ".wav")
            levels[channel] = window_levels(mono_samples(path + ".wav"))
            bands[channel] = []
            for low, high in BANDS:
                s = mono_samples(path + ".wav", "sinc", "%d-%d" % (low, high))
                bands[channel].append(db(sum(x * x for x in s) / max(len(s), 1)))
        loudest = max(max(l) for l in levels.values())
        active = {c: [x > loudest - 35 for x in l] for c, l in levels.items()}
        print("%s: melody %s" % (os.path.basename(abc), names[melody]))
        print("  %-34s %8s %9s %8s   %s" % ("part", "playing", "vs melody", "within3",
                                           " ".join("%5d" % low for low, _ in BANDS)))
        for channel in sorted(parts):
            mine = [x for x, a in zip(levels[channel], active[channel]) if a]
            both = [(m, x) for m, x, am, a in zip(levels[melody], levels[channel],
                                                   active[melody], active[channel]) if am and a]
            against = statistics.median(m - x for m, x in both) if both else float("nan")
            close = sum(1 for m, x in both if x > m - 3) / len(both) if both else 0
            print("  %-34s %8.1f %9.1f %7.0f%%   %s" % (
                names[channel], 10 * math.log10(statistics.mean(10 ** (x / 10) for x in mine)),
                against, 100 * close, " ".join("%5.1f" % b for b in bands[channel])))


if __name__ == "__main__":
    main()
