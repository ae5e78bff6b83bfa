"""Crosscheck of the 2-D radial-basis map against numpy and scipy.

On random float32 point pairs (n = 5 .. 40, fixed seeds) the map's affine
part of the linear kind equals numpy.linalg.lstsq of the affine map, and the
map at points off the nodes equals that affine map plus
scipy.interpolate.Rbf(smooth=0) through the residuals at the nodes: the
linear, thin-plate, Gaussian and multiquadric kernels with epsilon = sigma
are the map's types 2, 3, 4 and 9 (the multiquadric differs from type 9 by
the factor 1/sigma, which the weights absorb). Everything is computed in
double from the float32 inputs; the map works in float32, so the comparison
allows float32 rounding scaled by the kernel system's condition. The
closest-pair width of type 5 is sqrt of the smallest squared distance.
"""
import subprocess
import sys

import numpy as np
from scipy.interpolate import Rbf

TOOL = sys.argv[1]
failures = []
rng = np.random.default_rng(20261217)
KERNELS = {2: "linear", 3: "thin_plate", 4: "gaussian", 9: "multiquadric"}


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    answers = done.stdout.splitlines()
    if len(answers) != len(lines):
        failures.append(f"{len(lines)} requests, {len(answers)} answers")
    return answers


def text(points):
    return " ".join("%.9g %.9g" % (x, y) for x, y in points)


cases = []
for n in (5, 8, 13, 21, 40):
    for kind in KERNELS:
        src = rng.uniform(0, 100, (n, 2)).astype(np.float32)
        dst = (src @ np.array([[1.05, 0.1], [-0.08, 0.97]]) + [3, -2] + rng.normal(0, 2, (n, 2))).astype(np.float32)
        probes = rng.uniform(-10, 110, (12, 2)).astype(np.float32)
        sigma = np.float32(rng.uniform(15, 40))
        cases.append((n, kind, sigma, src, dst, probes))

lines = [f"rbf2 {kind} 5 {sigma:.9g} {n} {len(probes)} {text(src)} {text(dst)} {text(probes)}"
         for n, kind, sigma, src, dst, probes in cases]
for (n, kind, sigma, src, dst, probes), reply in zip(cases, ask(lines)):
    name = f"n={n} type={kind}"
    if reply.startswith("error"):
        failures.append(f"{name}: {reply}")
        continue
    values = np.array([float(v) for v in reply.split()])
    mat = values[:4].reshape(2, 2)
    vec = values[4:6]
    images = values[7:].reshape(-1, 2)
    s = src.astype(np.float64)
    d = dst.astype(np.float64)
    design = np.hstack([s, np.ones((n, 1))])
    coef, *_ = np.linalg.lstsq(design, d, rcond=None)
    expected_mat = coef[:2].T
    expected_vec = coef[2]
    scale = np.abs(d).max()
    if not (np.allclose(mat, expected_mat, atol=2e-4) and np.allclose(vec, expected_vec, atol=2e-4 * scale)):
        failures.append(f"{name}: affine {mat.tolist()} {vec.tolist()} vs {expected_mat.tolist()} {expected_vec.tolist()}")
        continue
    affine = lambda p: p @ expected_mat.T + expected_vec
    residual = d - affine(s)
    p = probes.astype(np.float64)
    fit_x = Rbf(s[:, 0], s[:, 1], residual[:, 0], function=KERNELS[kind], epsilon=float(sigma), smooth=0)
    fit_y = Rbf(s[:, 0], s[:, 1], residual[:, 1], function=KERNELS[kind], epsilon=float(sigma), smooth=0)
    expected = affine(p) + np.stack([fit_x(p[:, 0], p[:, 1]), fit_y(p[:, 0], p[:, 1])], axis=1)
    # The kernel system is solved in float32: its condition scales the error.
    kernel = fit_x.A if hasattr(fit_x, "A") else None
    cond = np.linalg.cond(kernel) if kernel is not None else 1e3
    tolerance = (1e-5 + 1e-7 * cond) * (1 + np.abs(residual).max())
    error = np.abs(images - expected).max()
    if not error <= tolerance:
        failures.append(f"{name}: off-node error {error:.3g} > {tolerance:.3g} (cond {cond:.3g})")

# Type 5: sigma becomes the closest-pair distance.
src = rng.uniform(0, 50, (9, 2)).astype(np.float32)
reply = ask([f"rbf2 5 5 1 9 0 {text(src)} {text(src + np.float32(1))}"])[0]
sigma = float(reply.split()[6])
diff = src[:, None, :] - src[None, :, :]
d2 = (diff[..., 0] * diff[..., 0] + diff[..., 1] * diff[..., 1]).astype(np.float32)
closest = np.sqrt(np.float64(d2[np.triu_indices(9, 1)].min()))
if abs(sigma - closest) > 1e-6 * closest:
    failures.append(f"type 5 sigma {sigma} vs {closest}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(cases)} radial-basis maps agree with numpy lstsq and scipy Rbf")
