#!/usr/bin/python3
"""Integrated loudness (BS.1770 K-weighting, EBU R128 gating) of a 48 kHz
float32 raw file: loudness.py FILE CHANNELS. Prints LUFS."""
import sys

import numpy as np
from scipy.signal import lfilter

data = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
channels = int(sys.argv[2])
x = data.reshape(-1, channels)
rate = 48000

# the two K-weighting stages at 48 kHz
shelf_b = [1.53512485958697, -2.69169618940638, 1.19839281085285]
shelf_a = [1.0, -1.69065929318241, 0.73248077421585]
hp_b = [1.0, -2.0, 1.0]
hp_a = [1.0, -1.99004745483398, 0.99007225036621]
y = lfilter(hp_b, hp_a, lfilter(shelf_b, shelf_a, x, axis=0), axis=0)

block = int(0.4 * rate)
step = int(0.1 * rate)
powers = []
for start in range(0, len(y) - block + 1, step):
    z = np.mean(y[start:start + block] ** 2, axis=0)
    powers.append(np.sum(z))
powers = np.array(powers)
loud = -0.691 + 10 * np.log10(np.maximum(powers, 1e-300))
gated = powers[loud > -70.0]
relative = -0.691 + 10 * np.log10(np.mean(gated)) - 10.0
final = powers[(loud > -70.0) & (loud > relative)]
print("%.4f" % (-0.691 + 10 * np.log10(np.mean(final))))
