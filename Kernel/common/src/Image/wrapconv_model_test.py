"""numpy model of eim_convolution (borders wrapping around, float32 sums
with the rows of the kernel outer and its columns inner, the kernel taken
from its last element backwards), checked bit for bit against fa_conv_tool on
seeded random byte images, and against scipy.ndimage.convolve(mode='wrap')
in double for odd kernels."""
import sys

import numpy as np
from scipy import ndimage
import toolproc

TOOL = sys.argv[1]
F32 = np.float32


def tool(kernel, image):
    kh, kw = kernel.shape
    h, w = image.shape
    out = toolproc.run([TOOL, "wrap", str(kw), str(kh), str(w), str(h)],
                       input=kernel.astype(F32).tobytes() + image.astype(np.uint8).tobytes(),
                       capture_output=True, check=True).stdout
    return np.frombuffer(out, dtype=F32).reshape(h, w)


def model(kernel, image):
    kh, kw = kernel.shape
    h, w = image.shape
    left, top = (kw - 1) // 2, (kh - 1) // 2
    rows = (np.arange(h + kh - 1) - top) % h
    cols = (np.arange(w + kw - 1) - left) % w
    padded = image[np.ix_(rows, cols)].astype(F32)
    total = np.zeros((h, w), dtype=F32)
    for j in range(kh):
        for i in range(kw):
            total = total + padded[j:j + h, i:i + w] * kernel[kh - 1 - j, kw - 1 - i]
    return total


def main():
    rng = np.random.default_rng(26)
    cases = [((3, 3), (3, 3)), ((3, 3), (7, 5)), ((5, 3), (9, 4)), ((1, 7), (6, 11)), ((4, 2), (5, 5)),
             ((3, 3), (48, 37))]
    for (kh, kw), (h, w) in cases:
        kernel = rng.normal(size=(kh, kw)).astype(F32)
        image = rng.integers(0, 256, size=(h, w), dtype=np.uint8)
        got = tool(kernel, image)
        want = model(kernel, image)
        assert np.array_equal(got.view(np.uint32), want.view(np.uint32)), (kh, kw, h, w)
        if kh % 2 and kw % 2:
            ref = ndimage.convolve(image.astype(np.float64), kernel.astype(np.float64), mode="wrap")
            scale = np.abs(kernel).sum() * 255
            assert np.max(np.abs(got - ref)) <= 1e-5 * scale, (kh, kw, h, w)
    # The extractor's own kernel: a mask's inner boundary responds positive,
    # its inside exactly 0.
    kernel = np.full((3, 3), -0.125, dtype=F32)
    kernel[1, 1] = 1
    image = np.zeros((8, 10), dtype=np.uint8)
    image[3:6, 2:6] = 255
    got = tool(kernel, image)
    assert np.array_equal(got, model(kernel, image))
    assert (got[3:6, 2:6][1:-1, 1:-1] == 0).all() and (got[3, 2:6] > 0).all()
    print("wrap convolution: %d cases bit for bit" % len(cases))


main()
