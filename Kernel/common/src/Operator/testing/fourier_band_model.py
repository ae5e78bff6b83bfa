"""numpy model of the float Fourier band maps (the operator library's and
the quantised-cue library's): the windowed image built from the window's
rule (mean in float32, the logistic weight in double, the blend with the
float32 product), numpy.fft.fft2 in double scaled by 1/(w*w) and centred
with fftshift, then radius times magnitude for the frequencies of the upper
half plane with radius in [r min, r max), in the maps' order, scaled to unit
length. inv_pi is the 1/pi the map takes for its band limits. With fixed,
the band follows the fixed-point 32x32 map's rule instead (the rounded
squares of the limits in quarter pixels).
"""
import numpy as np

f32 = np.float32


def band_model(img, f_min, f_max, inv_pi=0.3183098861837907, fixed=False):
    h, w = img.shape
    mean = f32(np.sum(img.astype(np.float32), dtype=np.float32) / f32(w * h))
    # float32 sum in the library is sequential; numpy's pairwise sum differs
    # in the last bits, which only moves the constant part (never selected).
    cx, cy = w // 2, h // 2
    r0 = cx - w // 8
    s = f32(8.0) / f32(cx)
    ys, xs = np.mgrid[0:h, 0:w]
    r = np.sqrt(((cx - xs) ** 2 + (cy - ys) ** 2).astype(np.float32))
    t = ((r - f32(r0)) * s).astype(np.float32)
    g = (1.0 / (1.0 + np.exp(t.astype(np.float64)))).astype(np.float32)
    windowed = (float(mean) * (1.0 - g.astype(np.float64)) + (img * g).astype(np.float64)).astype(np.float32)
    spectrum = np.abs(np.fft.fftshift(np.fft.fft2(windowed.astype(np.float64)))) / (w * w)
    r_min = f32(float(f32(f_min)) * inv_pi * cx)
    r_max = f32(float(f32(f_max)) * inv_pi * cx)
    # The fixed-point map compares 16 (dx^2 + dy^2) with the rounded squares
    # of 64 f / pi: the same band up to the rounding at its edges.
    d_min = round((float(f32(f_min)) * 20.371832715762604) ** 2)
    d_max = round((float(f32(f_max)) * 20.371832715762604) ** 2)
    out = []
    for y in range(cy):
        for x in range(w):
            d2 = (cx - x) ** 2 + (cy - y) ** 2
            rr = f32(np.sqrt(f32(d2)))
            if (d_min <= 16 * d2 < d_max) if fixed else (r_min <= rr < r_max):
                out.append(float(rr) * spectrum[y, x])
    out = np.array(out)
    norm = np.sqrt(np.sum(out * out))
    return out / norm if norm > 0 else out
