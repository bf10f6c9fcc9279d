#!/usr/bin/python3
"""Encodes a WAV at several Ogg Vorbis levels or Ogg Opus bit rates and measures what each loses.

    tools/audio_quality.py [--qualities=-1,0,2,5] [--lowpass KHZ] [--opus=32,40,48] [--loop]
                           SOURCE.wav...

For each source and level: the file size and bit rate; peak and RMS of the decoded file against
the source; the signal-to-difference ratio; the worst third-octave band's level change of the
long-term spectrum over 200 Hz-12 kHz (phone speakers) and 50 Hz-16 kHz (earbuds); the 95th
percentile, over frames, of the worst band's difference-to-signal ratio over 200 Hz-12 kHz, and
of its level change ("frame"); and with --loop the step at the loop seam (last sample to first)
against the file's 99.9th percentile step, source and decoded. Opus plays at 48 kHz only, so its
rows need a 48 kHz source: the build keeps each loop's as NAME.48k.wav beside its levelled WAV,
and encodes it with the same lead-in. Needs oggenc, oggdec, opusenc, opusdec and numpy (Debian:
vorbis-tools, opus-tools, python3-numpy).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content",
                                "cmake"))
import opus_preroll  # noqa: E402

# frames of lead-in the build gives a loop (content/cmake/encode_loop.cmake)
LOOP_LEAD = 12000


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: only 16-bit WAV is measured")
        frames = w.readframes(w.getnframes())
        data = np.frombuffer(frames, dtype="<i2").astype(np.float64) / 32768.0
        return data.reshape(-1, w.getnchannels()), w.getframerate()


def db(x):
    return 10.0 * np.log10(np.maximum(x, 1e-20))


def third_octave_bands(rate, n_fft, bottom, top):
    centres = 1000.0 * 2.0 ** (np.arange(-17, 14) / 3.0)
    freqs = np.fft.rfftfreq(n_fft, 1.0 / rate)
    bands = []
    for c in centres[(centres >= bottom) & (centres <= top)]:
        lo, hi = c / 2 ** (1 / 6), c * 2 ** (1 / 6)
        idx = np.nonzero((freqs >= lo) & (freqs < hi))[0]
        if idx.size:
            bands.append((c, idx))
    return bands


def spectra(mono, n_fft=4096, hop=2048):
    window = np.hanning(n_fft)
    if len(mono) < n_fft:  # a short effect is one zero-padded frame
        mono = np.pad(mono, (0, n_fft - len(mono)))
    count = max(1, (len(mono) - n_fft) // hop + 1)
    frames = np.stack([mono[i * hop:i * hop + n_fft] * window for i in range(count)])
    return np.abs(np.fft.rfft(frames, axis=1)) ** 2


def measure(src, dec, rate, loop):
    n = min(len(src), len(dec))
    src, dec = src[:n], dec[:n]
    diff = dec - src
    out = {
        "peak": db(np.max(np.abs(dec)) ** 2),
        "rms": db(np.mean(dec ** 2)),
        "snr": db(np.sum(src ** 2) / max(np.sum(diff ** 2), 1e-20)),
    }
    # per channel: a mono mix would count the encoder's stereo coupling as a level change
    s_pow = sum(spectra(src[:, c]) for c in range(src.shape[1]))
    d_pow = sum(spectra(dec[:, c]) for c in range(src.shape[1]))
    r_pow = sum(spectra(diff[:, c]) for c in range(src.shape[1]))
    # what a phone's speaker plays, and what earbuds play
    for name, bottom, top in (("phone", 200, 12000), ("earbuds", 50, 16000)):
        worst = 0.0
        for _, idx in third_octave_bands(rate, 4096, bottom, top):
            s, d = s_pow[:, idx].sum(), d_pow[:, idx].sum()
            # a band with under -45 dB of the energy is masked by the rest (coding noise below
            # the lowest note shows as a big change of next to nothing)
            if db(s / s_pow.sum()) > -45:
                worst = max(worst, abs(db(d / s)))
        out[name] = worst
    frame_worst = np.full(s_pow.shape[0], -99.0)
    loud = db(s_pow.sum(axis=1) / s_pow.shape[1]) > db(np.mean(s_pow)) - 30
    for _, idx in third_octave_bands(rate, 4096, 200, 12000):
        s, r = s_pow[:, idx].sum(axis=1), r_pow[:, idx].sum(axis=1)
        audible = loud & (db(s / s_pow.sum(axis=1).clip(1e-20)) > -40)
        frame_worst = np.where(audible, np.maximum(frame_worst, db(r / s)), frame_worst)
    out["nsr95"] = float(np.percentile(frame_worst[loud], 95)) if loud.any() else float("nan")
    # A codec that fills a band with noise of the right level differs from the waveform there
    # but not in what is heard; the band's level frame by frame shows smearing and dropouts.
    level_worst = np.zeros(s_pow.shape[0])
    for _, idx in third_octave_bands(rate, 4096, 200, 12000):
        s, d = s_pow[:, idx].sum(axis=1), d_pow[:, idx].sum(axis=1)
        audible = loud & (db(s / s_pow.sum(axis=1).clip(1e-20)) > -40)
        level_worst = np.where(audible, np.maximum(level_worst, np.abs(db(d / s))), level_worst)
    out["level95"] = float(np.percentile(level_worst[loud], 95)) if loud.any() else float("nan")
    if loop:
        # the step from the last sample to the first against the file's own 99.9th percentile
        # step: above 1 it would stand out as a click
        for key, x in (("seam_src", src), ("seam_dec", dec)):
            typical = np.percentile(np.abs(np.diff(x, axis=0)), 99.9)
            out[key] = float(np.max(np.abs(x[0] - x[-1])) / max(typical, 1e-9))
    return out, n


def encode(codec, level, args, source, coded, back):
    """Encodes as the build does and decodes again to 16-bit WAV, undithered."""
    if codec == "opus":
        lead = 0
        if args.loop:
            # the build's lead-in: the loop's own end before its start (content/cmake)
            lead = LOOP_LEAD
            led = coded + ".lead.wav"
            with wave.open(source, "rb") as w:
                params, frames = w.getparams(), w.readframes(w.getnframes())
            width = params.nchannels * params.sampwidth
            with wave.open(led, "wb") as w:
                w.setparams(params)
                w.writeframes(frames[-lead * width:] + frames)
            source = led
        subprocess.run(["opusenc", "--quiet", "--bitrate", level, "--padding", "0",
                        "--discard-comments", source, coded], check=True)
        with open(coded, "rb") as f:
            data = opus_preroll.add_preroll(f.read(), lead)
        with open(coded, "wb") as f:
            f.write(data)
        subprocess.run(["opusdec", "--quiet", "--no-dither", coded, back], check=True,
                       stderr=subprocess.DEVNULL)
        return
    options = (["--advanced-encode-option", f"lowpass_frequency={args.lowpass}"]
               if args.lowpass else [])
    subprocess.run(["oggenc", "--quiet", "--quality", level, *options, "--output", coded, source],
                   check=True, stderr=subprocess.DEVNULL)
    subprocess.run(["oggdec", "--quiet", "--output", back, coded], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qualities", default="-1,0,1,2,3,5", help="e.g. --qualities=-1,0,2")
    parser.add_argument("--loop", action="store_true", help="the file loops: measure its seam")
    parser.add_argument("--lowpass", help="oggenc's lowpass in kHz instead of its level's own")
    parser.add_argument("--opus", default="", help="Opus bit rates in kbit/s, e.g. --opus=32,48")
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    levels = [("vorbis", q) for q in args.qualities.split(",") if q]
    levels += [("opus", b) for b in args.opus.split(",") if b]
    header = ("file", "q", "bytes", "kbps", "peak dB", "RMS dB", "SNR dB", "phone dB",
              "earbuds dB", "NSR95 dB", "frame dB", "samples", "seam")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    with tempfile.TemporaryDirectory() as work:
        for source in args.sources:
            src, rate = read_wav(source)
            name = os.path.splitext(os.path.basename(source))[0]
            base, n0 = measure(src, src, rate, args.loop)
            seconds = len(src) / rate
            print(f"| {name} | wav | {os.path.getsize(source)} | "
                  f"{os.path.getsize(source) * 8 / seconds / 1000:.0f} | {base['peak']:.2f} | "
                  f"{base['rms']:.2f} | | | | | | {len(src)} | "
                  f"{base.get('seam_src', float('nan')):.2f} |")
            for codec, level in levels:
                if codec == "opus" and rate != 48000:
                    sys.exit(f"{source}: Opus plays at 48 kHz, this source is {rate} Hz")
                coded = os.path.join(work, f"{name}.{level}.{codec}")
                back = os.path.join(work, f"{name}.{level}.wav")
                encode(codec, level, args, source, coded, back)
                dec, _ = read_wav(back)
                m, _ = measure(src, dec, rate, args.loop)
                size = os.path.getsize(coded)
                label = f"{level} kbps" if codec == "opus" else f"q{level}"
                print(f"| {name} | {label} | {size} | {size * 8 / seconds / 1000:.0f} | "
                      f"{m['peak']:.2f} | {m['rms']:.2f} | {m['snr']:.1f} | {m['phone']:.2f} | "
                      f"{m['earbuds']:.2f} | {m['nsr95']:.1f} | {m['level95']:.2f} | {len(dec)} | "
                      f"{m.get('seam_dec', float('nan')):.2f} |")
                sys.stdout.flush()

if __name__ == "__main__":
    main()
