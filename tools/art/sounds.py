"""The twelve sound cues, synthesised from sines, triangles and filtered noise.

44.1 kHz, 16-bit mono, peak-normalised to PEAK_DB so nothing clips.
"""
import math
import os
import wave

import numpy as np

SR = 44100
PEAK_DB = -3.0


# ---------------- building blocks ----------------

def t_(dur):
    return np.arange(int(round(SR * dur))) / SR


def hz(note):
    """'A4' style note name -> frequency."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3,
             "G": -2, "G#": -1, "A": 0, "A#": 1, "B": 2}
    return 440.0 * 2 ** ((names[note[:-1]] + 12 * (int(note[-1]) - 4)) / 12)


def phase_of(freq, n):
    f = np.atleast_1d(np.asarray(freq, dtype=np.float64))
    if len(f) < n:      # a glide shorter than the note holds its last pitch
        f = np.concatenate([f, np.full(n - len(f), f[-1])])
    f = f[:n]
    return 2 * np.pi * np.cumsum(f) / SR


def osc(freq, dur, shape="sine"):
    n = int(round(SR * dur))
    ph = phase_of(freq, n)
    if shape == "sine":
        return np.sin(ph)
    if shape == "triangle":
        return 2 / np.pi * np.arcsin(np.sin(ph))
    if shape == "soft_square":     # a few odd harmonics: a square without the harshness
        return sum(np.sin(k * ph) / k for k in (1, 3, 5, 7)) * 0.9
    raise ValueError(shape)


def env(dur, attack=0.005, decay=0.1, hold=0.0):
    """Fast attack, optional hold, exponential decay."""
    t = t_(dur)
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    d = np.where(t < attack + hold, 1.0, np.exp(-(t - attack - hold) / decay))
    return a * d


def sweep(f0, f1, dur):
    """Exponential pitch glide from f0 to f1."""
    t = t_(dur)
    return f0 * (f1 / f0) ** (t / dur)


def noise(dur, seed):
    return np.random.default_rng(seed).uniform(-1, 1, int(round(SR * dur)))


def band(x, lo, hi):
    """Brick-wall band filter done in the frequency domain (offline, so no state to manage)."""
    spectrum = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1 / SR)
    spectrum[(f < lo) | (f > hi)] = 0
    return np.fft.irfft(spectrum, len(x))


def moving_band(x, centres, width, chunk=1024):
    """Band-pass whose centre follows `centres` (one value per chunk), overlap-added."""
    out = np.zeros(len(x) + chunk)
    win = np.hanning(2 * chunk)
    for i, c in enumerate(centres):
        s = i * chunk
        seg = x[s:s + 2 * chunk]
        if len(seg) < 2 * chunk:
            seg = np.pad(seg, (0, 2 * chunk - len(seg)))
        out[s:s + 2 * chunk] += band(seg * win, c - width / 2, c + width / 2)[:len(out) - s]
    return out[:len(x)]


def mixdown(total, parts):
    """parts: (start seconds, signal) pairs added into one buffer of `total` seconds."""
    buf = np.zeros(int(round(SR * total)))
    for start, sig in parts:
        s = int(round(SR * start))
        e = min(len(buf), s + len(sig))
        buf[s:e] += sig[:e - s]
    return buf


def note(name_or_hz, dur, shape="triangle", decay=0.15, attack=0.004, hold=0.0, vib=0.0):
    f = hz(name_or_hz) if isinstance(name_or_hz, str) else name_or_hz
    if vib:
        f = f * (1 + vib * np.sin(2 * np.pi * 5.5 * t_(dur)))
    return osc(f, dur, shape) * env(dur, attack, decay, hold)


def bell(name, dur, decay=0.25):
    f = hz(name)
    return (note(f, dur, "sine", decay) + 0.35 * note(f * 2.01, dur, "sine", decay * 0.6)
            + 0.15 * note(f * 3.02, dur, "sine", decay * 0.35))


def finish(x):
    """Click-free edges, then the common peak level."""
    n_in = int(0.002 * SR)
    n_out = int(max(0.012, 0.08 * len(x) / SR) * SR)      # longer cues get a gentler release
    x = x.copy()
    x[:n_in] *= np.linspace(0, 1, n_in)
    x[-n_out:] *= np.linspace(1, 0, n_out)
    x -= np.mean(x)
    peak = np.max(np.abs(x))
    return x * (10 ** (PEAK_DB / 20) / peak)


# ---------------- the cues ----------------

def sound_start():
    seq = ["C5", "E5", "G5", "C6"]
    parts = [(i * 0.085, note(n, 0.4, "triangle", 0.12) + 0.3 * note(hz(n) * 2, 0.4, "sine", 0.06))
             for i, n in enumerate(seq)]
    parts.append((0.255, 0.4 * bell("G6", 0.3, 0.1)))
    return mixdown(0.6, parts)


def sound_touch_item():
    body = note(990, 0.07, "sine", 0.018, 0.001) + 0.35 * note(1980, 0.07, "sine", 0.01, 0.001)
    click = band(noise(0.07, 3), 2000, 8000) * env(0.07, 0.0005, 0.004)
    return body + 0.5 * click


def sound_end_game_fail():
    parts = [(0.0, note("E4", 0.35, "triangle", 0.2, hold=0.15)),
             (0.3, note("D#4", 0.35, "triangle", 0.2, hold=0.15)),
             (0.6, note("D4", 0.35, "triangle", 0.2, hold=0.15)),
             (0.9, note("C#4", 0.6, "triangle", 0.25, hold=0.25, vib=0.012))]
    low = [(s, 0.5 * note(hz(n) / 2, 0.35 if n != "C#4" else 0.6, "sine", 0.2, hold=0.1))
           for s, n in ((0.0, "E4"), (0.3, "D#4"), (0.6, "D4"), (0.9, "C#4"))]
    return mixdown(1.5, parts + low)


def sound_warning():
    parts = []
    for i, f in enumerate((880, 660, 880, 660)):
        parts.append((i * 0.15, 0.8 * note(f, 0.13, "soft_square", 0.09, 0.004, hold=0.04)))
    return mixdown(0.62, parts)


def sound_button():
    return osc(sweep(720, 380, 0.06), 0.06, "sine") * env(0.06, 0.002, 0.018)


def sound_win():
    lead = [(0.0, "C5"), (0.11, "E5"), (0.22, "G5"), (0.36, "C6")]
    parts = [(s, note(n, 0.3 if n != "C6" else 1.0, "triangle", 0.12 if n != "C6" else 0.35, hold=0.03))
             for s, n in lead]
    for n in ("C5", "E5", "G5"):
        parts.append((0.36, 0.45 * note(n, 1.0, "sine", 0.4)))
    parts.append((0.36, 0.35 * bell("C7", 0.8, 0.2)))
    parts.append((0.5, 0.2 * bell("G6", 0.6, 0.15)))
    return mixdown(1.45, parts)


def sound_touch_bottom():
    thud = osc(sweep(190, 55, 0.4), 0.4, "sine") * env(0.4, 0.002, 0.12)
    grit = band(noise(0.4, 8), 60, 600) * env(0.4, 0.001, 0.05)
    return thud + 0.4 * grit


def sound_boom():
    dur = 0.65
    rumble = band(noise(dur, 9), 30, 900) * env(dur, 0.002, 0.16)
    crack = band(noise(dur, 10), 900, 5000) * env(dur, 0.001, 0.03)
    drop = osc(sweep(130, 38, dur), dur, "sine") * env(dur, 0.003, 0.22)
    x = 1.6 * rumble + 0.5 * crack + 0.9 * drop
    return np.tanh(1.8 * x / np.max(np.abs(x)))


def sound_plus_ball():
    bloop = osc(sweep(420, 1260, 0.18), 0.25, "sine") * env(0.25, 0.004, 0.08, hold=0.05)
    return mixdown(0.28, [(0.0, bloop), (0.09, 0.35 * bell("E7", 0.18, 0.05))])


def sound_lazer():
    dur = 0.3
    f = sweep(1900, 240, dur) * (1 + 0.04 * np.sin(2 * np.pi * 38 * t_(dur)))
    x = osc(f, dur, "sine") + 0.3 * osc(f * 2, dur, "sine") + 0.15 * osc(f * 3, dur, "triangle")
    return x * env(dur, 0.002, 0.09, hold=0.03)


def sound_add_ball():
    seq = ["C6", "E6", "G6", "C7", "E7"]
    return mixdown(0.5, [(i * 0.05, (0.9 - 0.1 * i) * bell(n, 0.3, 0.09)) for i, n in enumerate(seq)])


def sound_rocket():
    dur = 0.7
    chunk = 1024
    n_chunks = int(SR * dur / chunk) + 2
    centres = np.geomspace(350, 2600, n_chunks)
    whoosh = moving_band(noise(dur, 12), centres, 700, chunk)
    t = t_(dur)
    shape = np.clip(t / 0.25, 0, 1) * np.clip((dur - t) / 0.35, 0, 1)
    rumble = band(noise(dur, 13), 40, 220) * np.clip(1 - t / dur, 0, 1)
    tone = osc(sweep(160, 520, dur), dur, "triangle") * 0.15
    return (whoosh / np.max(np.abs(whoosh)) + 0.6 * rumble / np.max(np.abs(rumble)) + tone) * shape


# File names are the cue player's source names.
CUES = [
    ("soundStart", sound_start),
    ("soundTouchItem", sound_touch_item),
    ("soundEndGameFail", sound_end_game_fail),
    ("soundWarning", sound_warning),
    ("soundButton", sound_button),
    ("soundWin", sound_win),
    ("soundTouchBottom", sound_touch_bottom),
    ("soundBoom", sound_boom),
    ("soundPlusBall", sound_plus_ball),
    ("soundLazer", sound_lazer),
    ("addBall", sound_add_ball),
    ("rocket", sound_rocket),
]


def write_wav(path, x):
    pcm = np.round(np.clip(x, -1, 1) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


def read_peak(path):
    with wave.open(path, "rb") as w:
        assert w.getframerate() == SR and w.getnchannels() == 1 and w.getsampwidth() == 2
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        secs = w.getnframes() / SR
    peak = np.max(np.abs(data.astype(np.int32))) / 32768.0
    return 20 * math.log10(peak), secs


def build(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    report = []
    for name, fn in CUES:
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, finish(fn()))
        peak_db, secs = read_peak(path)
        if peak_db > -2.5 or peak_db < -3.5:
            raise SystemExit(f"{name}: peak {peak_db:.2f} dBFS is off the -3 dBFS target")
        report.append((name, secs, peak_db))
    return report
