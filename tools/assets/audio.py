"""Sounds: speech with espeak-ng, effects and music loops with sox, MP3 through lame.

Everything is 44.1 kHz. sox runs with -R (repeatable dither and noise) and lame without
timestamps or random dither, so the same inputs always give the same bytes.
"""

import os
import subprocess
import tempfile

RATE = "44100"

NOTES = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def freq(note):
    """'C4', 'F#5' -> Hz."""
    n = NOTES[note[0]]
    rest = note[1:]
    if rest.startswith("#"):
        n += 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((n + 12 * (octave - 4)) / 12.0)


def _run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def to_mp3(wav, out):
    _run(["lame", "--quiet", "-b", "96", "-q", "2", "--noreplaygain", "--resample", "44.1", wav, out])


def speak(text, voice, out, speed=135, pitch=60):
    """Speech to out (.mp3 or .wav), trimmed of long silences and normalised."""
    with tempfile.TemporaryDirectory() as td:
        raw = os.path.join(td, "raw.wav")
        _run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-w", raw, text])
        wav = os.path.join(td, "s.wav")
        _run(["sox", "-R", raw, "-r", RATE, "-c", "1", "-b", "16", wav,
              "silence", "1", "0.02", "0.5%", "reverse", "silence", "1", "0.02", "0.5%", "reverse",
              "pad", "0.05", "0.1", "norm", "-1"])
        finish(wav, out)


def finish(wav, out):
    if out.endswith(".mp3"):
        to_mp3(wav, out)
    else:
        _run(["sox", "-R", wav, "-r", RATE, "-b", "16", out])


# Effects peak well under the spoken words (normalised to -1 dB): a click or a
# bang must never drown a word, and a word, an effect and the music together
# stay under full scale.
EFFECT_PEAK_DB = -9.0


def synth(out, chains, gain=EFFECT_PEAK_DB):
    """chains: list of sox effect lists, played one after another (each starts with 'synth')."""
    with tempfile.TemporaryDirectory() as td:
        parts = []
        for i, effects in enumerate(chains):
            p = os.path.join(td, f"p{i:03d}.wav")
            _run(["sox", "-R", "-n", "-r", RATE, "-c", "1", "-b", "16", p] + [str(e) for e in effects])
            parts.append(p)
        wav = os.path.join(td, "all.wav")
        if len(parts) > 1:
            _run(["sox", "-R"] + parts + [wav, "norm", str(gain)])
        else:
            _run(["sox", "-R", parts[0], wav, "norm", str(gain)])
        finish(wav, out)


def tune(out, melody, bass, beat=0.25, voice="pluck", repeats=1):
    """A short music loop: a melody over a bass line, mixed and normalised.

    melody and bass are lists of (note or None, beats)."""
    with tempfile.TemporaryDirectory() as td:
        tracks = []
        for t, (line, kind, vol) in enumerate(((melody, voice, 0.9), (bass, "sine", 0.5))):
            parts = []
            for i, (note, beats) in enumerate(line * repeats):
                p = os.path.join(td, f"t{t}_{i:04d}.wav")
                d = f"{beats * beat:.4f}"
                if note is None:
                    _run(["sox", "-R", "-n", "-r", RATE, "-c", "1", "-b", "16", p, "trim", "0", d])
                else:
                    _run(["sox", "-R", "-n", "-r", RATE, "-c", "1", "-b", "16", p, "synth", d, kind,
                          f"{freq(note):.3f}", "fade", "0.005", d, f"{min(0.08, beats * beat / 2):.3f}",
                          "vol", str(vol)])
                parts.append(p)
            tw = os.path.join(td, f"track{t}.wav")
            _run(["sox", "-R"] + parts + [tw])
            tracks.append(tw)
        wav = os.path.join(td, "mix.wav")
        _run(["sox", "-R", "-m"] + tracks + [wav, "norm", "-4"])
        finish(wav, out)
