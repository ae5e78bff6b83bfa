"""The script operator against a Python evaluator of its grammar.

The evaluator below is written from the expression language's rules alone:
sums group to the left, a product's right side is again a whole product (so
chains of "*" and "/" group to the right), a unary sign takes the whole
product after it, numbers have no sign and never begin with ".", names are
chosen by their first letter, and everything is computed in double and
rounded to float at the end. Random expressions (valid ones and ones with a
character cut or added) go to the library's tool in one batch; values must
agree to the bit (any NaN with any NaN) and errors to the letter, position
included.
"""
import math
import random
import subprocess
import sys

import numpy as np

TOOL = sys.argv[1]
BLANKS = " \t\n\r"
LOW = "double vop_ScriptSclOp::parseLow( const char** sA, double xA ):\n"
HIGH = "double vop_ScriptSclOp::parseHigh( const char** sA, double xA ):\n"
BLOCK = "double vop_ScriptSclOp::parseBlock( const char** sA, double xA ):\n"
VEC = "ets_DoubleVec vop_ScriptSclOp::parseVec( const char** sA, double xA ):\n"
INF = float("inf")
NAN = float("nan")


class ScriptError(Exception):
    pass


def c_pow(a, b):
    """The C library's pow with IEEE results where Python raises."""
    try:
        return math.pow(a, b)
    except OverflowError:
        odd = float(b).is_integer() and abs(b) < 2**53 and int(b) % 2 == 1
        return -INF if (a < 0 and odd) else INF
    except ValueError:
        if a == 0:
            odd = float(b).is_integer() and abs(b) < 2**53 and int(b) % 2 == 1
            return math.copysign(INF, a) if odd else INF
        return NAN


def guarded(f, domain_error):
    def call(v):
        try:
            return f(v)
        except OverflowError:
            return INF
        except ValueError:
            return domain_error(v)
    return call


def log_error(v):
    return -INF if v == 0 else NAN


FUNCS = {
    "abs": abs,
    "asin": guarded(math.asin, lambda v: NAN),
    "acos": guarded(math.acos, lambda v: NAN),
    "atan": math.atan,
    "sin": guarded(math.sin, lambda v: NAN),
    "sqrt": guarded(math.sqrt, lambda v: NAN),
    "cos": guarded(math.cos, lambda v: NAN),
    "tan": guarded(math.tan, lambda v: NAN),
    "exp": guarded(math.exp, lambda v: NAN),
    "log": guarded(math.log, log_error),
}
CANDIDATES = {"a": ["abs", "asin", "acos", "atan"], "s": ["sin", "sqrt"], "m": ["max", "min"], "c": ["cos"],
              "e": ["exp"], "l": ["log"], "p": ["pow"], "t": ["tan"], "P": ["PI"]}


def divide(a, b):
    if b == 0:
        if a == 0 or a != a:
            return NAN
        return math.copysign(INF, a) * math.copysign(1.0, b)
    return a / b


def evaluate(text, x):
    pos = 0

    def ch():
        return text[pos] if pos < len(text) else ""

    def rest():
        return text[pos:]

    def skip():
        nonlocal pos
        while ch() != "" and ch() in BLANKS:
            pos += 1

    def digits(limit):
        nonlocal pos
        value, count = 0.0, 0
        while ch() != "" and ch() in "0123456789":
            if count < limit:
                value = value * 10.0 + float(ord(ch()) - 48)
                count += 1
            pos += 1
        return value, count

    def number():
        nonlocal pos
        value, _ = digits(1 << 31)
        if ch() == ".":
            pos += 1
            f, n = digits(300)
            value += f * c_pow(10.0, -float(n))
        if ch() in ("e", "E") and ch() != "":
            pos += 1
            sign = 1.0
            if ch() == "+":
                pos += 1
            elif ch() == "-":
                pos += 1
                sign = -1.0
            k, _ = digits(1 << 31)
            if value != 0.0:
                value *= c_pow(10.0, sign * k)
        return value

    def block(sig):
        nonlocal pos
        skip()
        if ch() != "(":
            raise ScriptError(sig + "parse error at position '%s'\n'(' expected\n" % rest())
        pos += 1
        values = [high()]
        while sig == VEC and ch() == ",":
            pos += 1
            values.append(high())
        if ch() != ")":
            raise ScriptError(sig + "parse error at position '%s'\n')' expected\n" % rest())
        pos += 1
        return values

    def name():
        nonlocal pos
        for candidate in CANDIDATES[ch()]:
            if text.startswith(candidate, pos):
                pos += len(candidate)
                if candidate == "PI":
                    return 3.141592653589793
                if candidate == "pow":
                    args = block(VEC)
                    if len(args) != 2:
                        raise ScriptError(LOW + "parse error at position '%s'\npow requires two arguments\n" % rest())
                    return c_pow(args[0], args[1])
                if candidate in ("max", "min"):
                    args = block(VEC)
                    best = 0
                    for i in range(1, len(args)):
                        if (args[i] > args[best]) if candidate == "max" else (args[i] < args[best]):
                            best = i
                    return args[best]
                return FUNCS[candidate](block(BLOCK)[0])
        raise ScriptError(LOW + "parse error at position '%s'" % rest())

    def low():
        nonlocal pos
        skip()
        c = ch()
        if c == "x":
            pos += 1
            value = x
        elif c != "" and c in "0123456789":
            value = number()
        elif c == "-":
            pos += 1
            value = -low()
        elif c == "+":
            pos += 1
            value = low()
        elif c == "(":
            value = block(BLOCK)[0]
        elif c != "" and c in CANDIDATES:
            value = name()
        else:
            raise ScriptError(LOW + "parse error at position '%s'" % rest())
        skip()
        if ch() == "*":
            pos += 1
            value = value * low()
        elif ch() == "/":
            pos += 1
            value = divide(value, low())
        return value

    def high():
        nonlocal pos
        skip()
        value = low()
        while True:
            c = ch()
            if c == "+":
                pos += 1
                value = value + low()
            elif c == "-":
                pos += 1
                value = value - low()
            elif c in ("", ")", ","):
                return value
            else:
                raise ScriptError(HIGH + "invalid termination at position '%s'" % rest())

    value = high()
    if pos < len(text):
        raise ScriptError("float vop_ScriptSclOp::map( float valA ) const:\nPremature completion of expression '%s' "
                          "at '%s'.\nPossibly a closing bracket is missing." % (text, rest()))
    return value


rnd = random.Random(20261217)


def blank():
    return rnd.choice(["", "", "", " ", "  ", "\t", "\n"])


def literal():
    kind = rnd.randrange(6)
    if kind == 0:
        return str(rnd.randrange(0, 20))
    if kind == 1:
        return "%d.%d" % (rnd.randrange(0, 100), rnd.randrange(0, 1000))
    if kind == 2:
        return "%d.%de%s%d" % (rnd.randrange(1, 10), rnd.randrange(0, 100), rnd.choice(["", "+", "-"]),
                               rnd.randrange(0, 12))
    if kind == 3:
        return "%d." % rnd.randrange(1, 50)
    if kind == 4:
        return "PI"
    return "x"


def expr(depth):
    if depth <= 0 or rnd.random() < 0.25:
        return literal()
    kind = rnd.randrange(9)
    if kind <= 2:
        terms = [expr(depth - 1) for _ in range(rnd.randrange(2, 5))]
        out = terms[0]
        for t in terms[1:]:
            out += blank() + rnd.choice("+-*/") + blank() + t
        return out
    if kind == 3:
        return rnd.choice("-+") + expr(depth - 1)
    if kind == 4:
        return "(" + blank() + expr(depth - 1) + blank() + ")"
    if kind == 5:
        return rnd.choice(["abs", "sin", "cos", "atan", "exp", "sqrt", "log", "tan", "asin", "acos"]) + blank() + \
            "(" + expr(depth - 1) + ")"
    if kind == 6:
        return "pow(" + expr(depth - 1) + "," + blank() + expr(depth - 1) + ")"
    args = [expr(depth - 1) for _ in range(rnd.randrange(1, 4))]
    return rnd.choice(["max", "min"]) + "(" + ",".join(args) + ")"


def damaged(text):
    i = rnd.randrange(len(text) + 1)
    if rnd.random() < 0.5 and i < len(text):
        return text[:i] + text[i + 1:]
    return text[:i] + rnd.choice("()+-*/,.e x1sPm") + text[i:]


cases = ["8/4/2", "2/2*4", "-8/4/2", "1-2-3", "2*-3*4", "-x*x", "x/x/x/x", "1/2/3/4*5", "2*3/4/5-6/7*8"]
while len(cases) < 400:
    text = expr(4)
    if len(text) > 300:
        continue
    cases.append(damaged(text) if rnd.random() < 0.25 else text)

xs = [float(np.float32(rnd.uniform(-4, 4))) for _ in cases]
requests = ["script %.9g %s" % (x, text.encode().hex()) for x, text in zip(xs, cases)]
done = subprocess.run([TOOL], input="\n".join(requests) + "\n", capture_output=True, text=True, check=True)
answers = done.stdout.splitlines()
failures = []
if len(answers) != len(cases):
    failures.append("%d requests, %d answers" % (len(cases), len(answers)))

errors = 0
with np.errstate(all="ignore"):
    for text, x, answer in zip(cases, xs, answers):
        try:
            expected = "bits %08x" % int(np.array([evaluate(text, x)], np.float64).astype(np.float32).view(np.uint32)[0])
        except ScriptError as e:
            errors += 1
            expected = "error ert_Error " + str(e).replace("\n", "\\n")
        if expected != answer:
            if expected.startswith("bits") and answer.startswith("bits"):
                a = np.array([int(expected[5:], 16)], np.uint32).view(np.float32)[0]
                b = np.array([int(answer[5:], 16)], np.uint32).view(np.float32)[0]
                if a != a and b != b:
                    continue
            failures.append("%r at x=%r: expected %s, got %s" % (text, x, expected, answer))

if errors < 20 or errors > len(cases) - 100:
    failures.append("unbalanced batch: %d of %d cases are errors" % (errors, len(cases)))
for f in failures[:20]:
    print(f)
print("%d cases (%d errors), %d failures" % (len(cases), errors, len(failures)))
sys.exit(1 if failures else 0)
