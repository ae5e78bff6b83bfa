"""Crosschecks of the tensor shapes against scipy and shapely.

The 3x3 double matrix's rotations and decompositions are compared with
scipy.spatial.transform.Rotation: from_euler('xyz') is Rz * Ry * Rx and the
horizontal-axis rotation is the rotation vector b * (-sin a, cos a, 0).
The integer polygon's inside test is compared with shapely on random simple
polygons, at points off the outline and off the rows of the vertices (there
the library's edge rules hold: an edge keeps its start vertex only). The
float polygon's signed area, perimeter, bounds and inside test are compared
the same way, on float32 vertices (bounds exact, area and perimeter within
float rounding of their sums).
"""
import subprocess
import sys

import numpy as np
from scipy.spatial.transform import Rotation

TOOL = sys.argv[1]
failures = []


def ask(lines):
    done = subprocess.run([TOOL], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    return done.stdout.splitlines()


def close(what, got, expected, tol):
    got = np.asarray(got, dtype=float)
    expected = np.asarray(expected, dtype=float)
    if got.shape != expected.shape or not np.all(np.abs(got - expected) <= tol):
        failures.append(f"{what}: got {got.tolist()}, expected {expected.tolist()}")


def numbers(line):
    if line.startswith("error"):
        failures.append(line)
        return []
    return [float(t) for t in line.split()]


def check_rotations():
    rng = np.random.default_rng(11)
    eulers = [(0.3, -0.4, 1.2)] + [tuple(rng.uniform([-3, -1.5, -3], [3, 1.5, 3])) for _ in range(50)]
    for (x, y, z), line in zip(eulers, ask([f"euler {x!r} {y!r} {z!r}" for x, y, z in eulers])):
        got = numbers(line)
        ref = Rotation.from_euler("xyz", [x, y, z]).as_matrix().ravel()
        close(f"euler matrix {x, y, z}", got[:9], ref, 1e-12)
        close(f"euler angles {x, y, z}", got[9:], [x, y, z], 1e-12)

    axes = [(0.8, 0.5, 0.3), (-2.0, 1.1, -0.9)] + [tuple(rng.uniform([-3, 0.01, -3], [3, 3.1, 3])) for _ in range(50)]
    for (a, b, c), line in zip(axes, ask([f"axis {a!r} {b!r} {c!r}" for a, b, c in axes])):
        got = numbers(line)
        tilt = Rotation.from_rotvec(b * np.array([-np.sin(a), np.cos(a), 0.0]))
        ref = (tilt * Rotation.from_euler("z", c)).as_matrix().ravel()
        close(f"axis matrix {a, b, c}", got[:9], ref, 1e-12)
        close(f"axis angles {a, b, c}", got[9:], [a, b, c], 1e-9)

    rotvecs = [rng.normal(size=3) for _ in range(40)]
    rotvecs = [v / np.linalg.norm(v) * rng.uniform(0.01, np.pi - 1e-9) for v in rotvecs]
    rotvecs += [np.array([0.0, 0.0, np.pi]), np.array([np.pi, 0, 0]), np.array([0.6, 0.0, -0.8]) * (np.pi - 1e-7)]
    matrices = [Rotation.from_rotvec(v).as_matrix().ravel() for v in rotvecs]
    lines = ask(["decompose " + " ".join(repr(float(e)) for e in m) for m in matrices])
    for v, line in zip(rotvecs, lines):
        got = numbers(line)
        angle = np.linalg.norm(v)
        close(f"decompose {v.tolist()}", got, list(v / angle) + [angle], 1e-7 if angle > 3.1 else 1e-12)
    close("identity", numbers(ask(["decompose 1 0 0 0 1 0 0 0 1"])[0]), [0, 0, 1, 0], 0)
    refused = ask(["decompose 2 0 0 0 2 0 0 0 2"])[0]
    if refused != "error: ert_Error ets_Double3DMat:: attempt to decompose non-rotation matrix":
        failures.append(f"non-rotation: {refused}")


def random_polygons(seed, max_n, min_radius, centre, coord, query, keep):
    """60 valid star-shaped polygons about a random centre, half of them
    listed clockwise, each with query points near it that keep() admits and
    whether shapely finds them inside."""
    from shapely.geometry import Point, Polygon

    rng = np.random.default_rng(seed)
    cases = []
    while len(cases) < 60:
        n = int(rng.integers(3, max_n))
        angles = np.sort(rng.uniform(0, 2 * np.pi, n))
        radii = rng.uniform(min_radius, 100, n)
        cx, cy = centre(rng)
        pts = [(coord(cx + r * np.cos(t)), coord(cy + r * np.sin(t))) for t, r in zip(angles, radii)]
        if rng.random() < 0.5:
            pts.reverse()
        shape = Polygon(pts)
        if not shape.is_valid or shape.area == 0:
            continue
        queries = [q for q in query(rng, cx, cy) if keep(shape, pts, q)]
        cases.append((pts, shape, queries, [shape.contains(Point(q)) for q in queries]))
    return cases


def check_polygons():
    from shapely.geometry import Point

    def query(rng, cx, cy):
        return [(int(x), int(y))
                for x, y in zip(rng.integers(cx - 110, cx + 110, 80), rng.integers(cy - 110, cy + 110, 80))]

    def keep(shape, pts, q):
        return shape.exterior.distance(Point(q)) > 1e-9 and all(q[1] != y for _, y in pts)

    cases = random_polygons(5, 12, 5, lambda rng: rng.integers(-200, 200, 2), int, query, keep)
    lines = [f"ipoly {len(pts)} " + " ".join(f"{x} {y}" for x, y in pts + queries) for pts, _, queries, _ in cases]
    for (pts, _, queries, expected), line in zip(cases, ask(lines)):
        got = [v == 1 for v in numbers(line)]
        if got != expected:
            wrong = [q for q, g, e in zip(queries, got, expected) if g != e]
            failures.append(f"inside {pts}: differs at {wrong}")


def check_float_polygons():
    from shapely.geometry import Point

    def query(rng, cx, cy):
        return [(float(np.float32(x)), float(np.float32(y)))
                for x, y in zip(rng.uniform(cx - 110, cx + 110, 80), rng.uniform(cy - 110, cy + 110, 80))]

    cases = random_polygons(7, 15, 0.5, lambda rng: rng.uniform(-300, 300, 2), lambda v: float(np.float32(v)), query,
                            lambda shape, pts, q: shape.exterior.distance(Point(q)) > 1e-3)
    lines = [f"fpoly {len(pts)} " + " ".join(f"{x!r} {y!r}" for x, y in pts + queries) for pts, _, queries, _ in cases]
    for (pts, shape, queries, expected), line in zip(cases, ask(lines)):
        got = numbers(line)
        if len(got) != 6 + len(queries):
            failures.append(f"fpoly {pts}: {line}")
            continue
        # Counter-clockwise (y up) is positive, as shapely's signed area.
        signed = shape.area if shape.exterior.is_ccw else -shape.area
        terms = sum(abs(x0 * y1) + abs(x1 * y0) for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]))
        close(f"area {pts}", got[0], signed, 1e-6 * terms)
        close(f"perimeter {pts}", got[1], shape.length, 1e-5 * shape.length)
        close(f"bounds {pts}", got[2:6], shape.bounds, 0)
        inside = [v == 1 for v in got[6:]]
        if inside != expected:
            wrong = [q for q, g, e in zip(queries, inside, expected) if g != e]
            failures.append(f"float inside {pts}: differs at {wrong}")
    # Fewer than three vertices: no area, twice the distance as perimeter.
    close("two vertices", numbers(ask(["fpoly 2 0 0 3 4 1 1"])[0]), [0, 10, 0, 0, 3, 4, 0], 0)


check_rotations()
check_polygons()
check_float_polygons()
for failure in failures:
    print(failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
