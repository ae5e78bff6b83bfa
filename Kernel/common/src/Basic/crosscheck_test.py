"""Independent check of the face library's stream forms.

The binary form is built here with struct (little-endian, the class tag as
byte 0, the io-type byte and the class number) and the text form by hand;
both are compared with what the library writes, and bytes made here are read
back by the library, whose values are compared with the ones put in.
"""
import struct
import sys
import toolproc

TOOL = sys.argv[1]
CLASS = {"ebs_FloatObj": 25, "ebs_IntObj": 26, "ebs_DoubleObj": 31, "ebs_CodeVersion": 34, "ebs_Int64Obj": 37,
         "ebs_AbsPhaseArr": 1, "ebs_ByteArr": 3, "ebs_BoolArr": 2, "ebs_BoolObj": 29,
         "ebs_DoubleArr": 6, "ebs_FloatArr": 7, "ebs_IntArr": 10, "ebs_ShortArr": 13, "ebs_Int64Arr": 35,
         "ebs_ObjectList": 21, "ebs_ObjectArr": 22, "ebs_ObjectRef": 23,
         "ebs_StringObj": 27, "ebs_StringListObj": 28, "ebs_StringArr": 36,
         "ebs_ObjectSSet": 39, "ebs_ObjectISet": 41, "ebs_ObjectFRef": 24, "ebs_ObjectFList": 30,
         "ebs_ObjectSet": 32}
failures = []


def run(args, data=b""):
    done = toolproc.run([TOOL] + args, input=data, capture_output=True, check=False)
    if done.returncode != 0:
        failures.append(f"{args}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def tag(name, io_type=0):
    return struct.pack("<BBI", 0, io_type, CLASS[name])


BOXED = [
    ("ebs_IntObj", "42", struct.pack("<i", 42), "42"),
    ("ebs_IntObj", "-2147483648", struct.pack("<i", -2147483648), "-2147483648"),
    ("ebs_FloatObj", "0.1", struct.pack("<f", 0.1), "%g" % struct.unpack("<f", struct.pack("<f", 0.1))[0]),
    ("ebs_DoubleObj", "1234567", struct.pack("<d", 1234567.0), "1.23457e+06"),
    ("ebs_Int64Obj", str(-(1 << 40)), struct.pack("<q", -(1 << 40)), str(-(1 << 40))),
]

for name, value, raw, text in BOXED:
    check(f"{name} {value} binary", run(["write", name, "binary", value]), tag(name) + raw)
    check(f"{name} {value} text", run(["write", name, "ascii", value]), f"{name} {text} ".encode())

# Bytes made here, read by the library.
for name, value, raw, _ in BOXED:
    got = run(["read"], tag(name) + raw).decode().split()
    check(f"read {name}", got[0], name)
    fmt = {"ebs_IntObj": "<i", "ebs_FloatObj": "<f", "ebs_DoubleObj": "<d", "ebs_Int64Obj": "<q"}[name]
    value = int(got[1]) if fmt in ("<i", "<q") else float(got[1])
    check(f"read {name} value", struct.pack(fmt, value), raw)

# Old binary tag: byte 1, then branch, an ignored value, library and class as int16.
old = struct.pack("<Bhhhh", 1, 0, 9, 0, 26) + struct.pack("<i", -7)
check("old tag", run(["read"], old), b"ebs_IntObj -7\n")

# The code version record: version 100 behind the tag, four int32, the tag text.
cv_binary = tag("ebs_CodeVersion") + struct.pack("<5i", 100, 5, 1, 0, 1234) + b"rc1\0"
check("code version binary", run(["write", "ebs_CodeVersion", "binary", "5", "1", "0", "1234", "rc1"]), cv_binary)
cv_text = ("ebs_CodeVersion ebs_CodeVersion version = 1.00 \n"
           "major =  5\nminor =  1\nupdate = 0\nbuild =  1234\ntag = \"rc1\"\n").encode()
check("code version text", run(["write", "ebs_CodeVersion", "ascii", "5", "1", "0", "1234", "rc1"]), cv_text)
check("code version read binary", run(["read"], cv_binary), b"ebs_CodeVersion 5 1 0 1234 rc1\n")
hand = b"# written by hand\nebs_CodeVersion\n  ebs_CodeVersion version = 1.00\nmajor = 7\nminor = 0x10\nupdate = +3\nbuild = 9\ntag = \"hand made\"\n"
check("code version read text", run(["read"], hand), b"ebs_CodeVersion 7 16 3 9 hand made\n")

# The polar value: float, then the int16 phase code; text "2.5 exp( 0.5PI i ) ".
check("polar binary", run(["polar", "binary", "2.5", "0x4000"]), struct.pack("<fh", 2.5, 0x4000))
check("polar text", run(["polar", "ascii", "2.5", "0x4000"]), b"2.5 exp( 0.5PI i ) ")

# Arrays of plain values: an int32 count and the packed elements; text on one line.
byte_binary = tag("ebs_ByteArr") + struct.pack("<i3B", 3, 1, 20, 255)
check("byte array binary", run(["write", "ebs_ByteArr", "binary", "1", "20", "255"]), byte_binary)
check("byte array text", run(["write", "ebs_ByteArr", "ascii", "1", "20", "255"]), b"ebs_ByteArr size = 3 ( 1, 20, 255 )")
check("byte array empty text", run(["write", "ebs_ByteArr", "ascii"]), b"ebs_ByteArr size = 0 (  )")
check("byte array read binary", run(["read"], byte_binary), b"ebs_ByteArr 1 20 255\n")
check("byte array read text", run(["read"], b"# by hand\nebs_ByteArr size =\n 4 ( 300,-1 ,\t0, 7 )"),
      b"ebs_ByteArr 44 255 0 7\n")

polar_binary = tag("ebs_AbsPhaseArr") + struct.pack("<i", 2) + struct.pack("<fh", 1.5, 16384) + struct.pack("<fh", 2, -32768)
check("abs-phase binary", run(["write", "ebs_AbsPhaseArr", "binary", "1.5", "16384", "2", "0x8000"]), polar_binary)
check("abs-phase text", run(["write", "ebs_AbsPhaseArr", "ascii", "1.5", "16384", "2", "0x8000"]),
      b"ebs_AbsPhaseArr size = 2 ( 1.5 exp( 0.5PI i ) , 2 exp( -1PI i )  )")
check("abs-phase read binary", run(["read"], polar_binary), b"ebs_AbsPhaseArr 1.5:16384 2:-32768\n")
check("abs-phase read text", run(["read"], b"ebs_AbsPhaseArr size = 2 (0.25 exp( 1.5PI i ),\n 3 exp( 0.25 PI i ))"),
      b"ebs_AbsPhaseArr 0.25:-16384 3:8192\n")
# The typed arrays of the Basic library.
CLASS.update({"ebs_ComplexArr": 5, "ebs_FloatArrArr": 8, "ebs_IntAssoc": 16})

# Typed arrays: int32 count, then the raw little-endian elements; text
# "size = n ( a, b )" with %g for floats and doubles.
ARRAYS = [
    ("ebs_IntArr", "<i", ["4", "-1", "7"], "4, -1, 7", "4 -1 7"),
    ("ebs_IntArr", "<i", [], "", ""),
    ("ebs_FloatArr", "<f", ["1", "2.5", "-3", "0.1"], "1, 2.5, -3, 0.1", None),
    ("ebs_DoubleArr", "<d", ["1", "-2.5", "0.3333333333333333"], "1, -2.5, 0.333333", None),
    ("ebs_ShortArr", "<h", ["7", "-2", "30000", "-32768"], "7, -2, 30000, -32768", None),
    ("ebs_Int64Arr", "<q", ["1", str(-(1 << 63)), str((1 << 63) - 1)], f"1, {-(1 << 63)}, {(1 << 63) - 1}", None),
]
for name, fmt, fields, text, _ in ARRAYS:
    integral = fmt in ("<i", "<h", "<q")
    numbers = [int(f) if integral else float(f) for f in fields]
    raw = struct.pack("<i", len(numbers)) + b"".join(struct.pack(fmt, v) for v in numbers)
    check(f"{name} {fields} binary", run(["write", name, "binary"] + fields), tag(name) + raw)
    check(f"{name} {fields} text", run(["write", name, "ascii"] + fields),
          f"{name} size = {len(numbers)} ( {text} )".encode())
    # Bytes made here read back bit for bit.
    got = run(["read"], tag(name) + raw).decode().split()
    check(f"read {name} class", got[:1], [name])
    back = [int(g) if integral else float(g) for g in got[1:]]
    check(f"read {name} values", b"".join(struct.pack(fmt, v) for v in back), raw[4:])

# Hand-written texts in both forms the float and int arrays read.
check("int open form", run(["read"], b"ebs_IntArr ( 1 2, 3, )"), b"ebs_IntArr 1 2 3\n")
check("float counted form", run(["read"], b"# hand\nebs_FloatArr size = 2 (\n 0.5,\n -4e1 )"), b"ebs_FloatArr 0.5 -40\n")
check("short counted form", run(["read"], b"ebs_ShortArr size = 2 ( 65537, -1 )"), b"ebs_ShortArr 1 -1\n")
check("int64 counted form", run(["read"], b"ebs_Int64Arr size = 1 ( -9223372036854775808 )"),
      b"ebs_Int64Arr -9223372036854775808\n")
# Complex arrays: the parts as float pairs, real first; text "( re + iim )".
complex_binary = tag("ebs_ComplexArr") + struct.pack("<i4f", 2, 1, 2, 3, -4)
check("complex binary", run(["write", "ebs_ComplexArr", "binary", "1", "2", "3", "-4"]), complex_binary)
check("complex text", run(["write", "ebs_ComplexArr", "ascii", "1", "2", "3", "-4"]),
      b"ebs_ComplexArr size = 2 ( ( 1 + i2 ), ( 3 + i-4 ) )")
check("complex read binary", run(["read"], complex_binary), b"ebs_ComplexArr 1:2 3:-4\n")
check("complex read text", run(["read"], b"ebs_ComplexArr size = 1 (\n  (0.5+ i -1) )"), b"ebs_ComplexArr 0.5:-1\n")

# Nested arrays: every inner array a whole object with its own tag (42 bytes here).
inner = [tag("ebs_FloatArr") + struct.pack("<i2f", 2, 1, 2.5), tag("ebs_FloatArr") + struct.pack("<if", 1, -3)]
nested_binary = tag("ebs_FloatArrArr") + struct.pack("<i", 2) + b"".join(inner)
check("nested size", len(nested_binary), 42)
check("nested binary", run(["write", "ebs_FloatArrArr", "binary", "1,2.5", "-3"]), nested_binary)
check("nested text", run(["write", "ebs_FloatArrArr", "ascii", "1,2.5", "-3"]),
      b"ebs_FloatArrArr size = 2 (\nebs_FloatArr size = 2 ( 1, 2.5 ), \nebs_FloatArr size = 1 ( -3 ) )")
check("nested read binary", run(["read"], nested_binary), b"ebs_FloatArrArr [1,2.5] [-3]\n")
check("nested read text", run(["read"], b"ebs_FloatArrArr size = 2 ( ebs_FloatArr ( 4 ), ebs_FloatArr size = 0 ( ) )"),
      b"ebs_FloatArrArr [4] []\n")

check("double counted form", run(["read"], b"ebs_DoubleArr size = 1 ( 1e-3 )"), b"ebs_DoubleArr 0.001\n")

bool_binary = tag("ebs_BoolArr") + struct.pack("<i3B", 3, 1, 0, 1)
check("bool array binary", run(["write", "ebs_BoolArr", "binary", "1", "0", "1"]), bool_binary)
check("bool array text", run(["write", "ebs_BoolArr", "ascii", "1", "0", "1"]), b"ebs_BoolArr size = 3 ( true, false, true )")
check("bool array read binary", run(["read"], tag("ebs_BoolArr") + struct.pack("<i3B", 3, 2, 0, 255)), b"ebs_BoolArr 1 0 1\n")
check("bool array read text", run(["read"], b"ebs_BoolArr size = 4 ( TRUE,0,\n1 , false )"), b"ebs_BoolArr 1 0 1 0\n")
check("boxed bool binary", run(["write", "ebs_BoolObj", "binary", "1"]), tag("ebs_BoolObj") + b"\x01")
check("boxed bool text", run(["write", "ebs_BoolObj", "ascii", "0"]), b"ebs_BoolObj false")
check("boxed bool read", run(["read"], tag("ebs_BoolObj") + b"\x05"), b"ebs_BoolObj 1\n")
check("boxed bool read text", run(["read"], b"ebs_BoolObj\n  FALSE"), b"ebs_BoolObj 0\n")

# Object containers: every element an ebs_ObjectRef (tag of class 23, a
# presence byte, the object); the array counts in text, the list closes.
def ref(inner=None):
    return tag("ebs_ObjectRef") + (b"\x01" + inner if inner is not None else b"\x00")


int5 = tag("ebs_IntObj") + struct.pack("<i", 5)
arr_binary = tag("ebs_ObjectArr") + struct.pack("<i", 2) + ref(int5) + ref()
check("object array binary", run(["write", "ebs_ObjectArr", "binary", "5", "NULL"]), arr_binary)
check("object array text", run(["write", "ebs_ObjectArr", "ascii", "5", "NULL"]),
      b"ebs_ObjectArr size = 2\nebs_ObjectRef to ebs_IntObj 5 \nebs_ObjectRef to NULL \n")
list_binary = tag("ebs_ObjectList") + struct.pack("<i", 2) + ref(int5) + ref()
check("object list binary", run(["write", "ebs_ObjectList", "binary", "5", "NULL"]), list_binary)
check("object list text", run(["write", "ebs_ObjectList", "ascii", "5", "NULL"]),
      b"ebs_ObjectList \nebs_ObjectRef to ebs_IntObj 5 \nebs_ObjectRef to NULL \nend_of_list\n")
for what, data in [("array", arr_binary), ("list", list_binary)]:
    name = "ebs_ObjectArr" if what == "array" else "ebs_ObjectList"
    check(f"object {what} read binary", run(["read"], data), f"{name} 2 ebs_IntObj:5 NULL\n".encode())
# A bare object tag is an element too; old binary io types carry the same form.
check("object array read bare element", run(["read"], tag("ebs_ObjectArr") + struct.pack("<i", 1) + int5),
      b"ebs_ObjectArr 1 ebs_IntObj:5\n")
check("object array read text", run(["read"], b"ebs_ObjectArr {\n  ebs_IntObj 5  # five\n  NULL\n}"),
      b"ebs_ObjectArr 2 ebs_IntObj:5 NULL\n")
check("object list read text", run(["read"], b"ebs_ObjectList\n ebs_ObjectRef to ebs_IntObj -3\n end_of_list\n"),
      b"ebs_ObjectList 1 ebs_IntObj:-3\n")
check("object array read counted text", run(["read"], b"ebs_ObjectArr size = 1 ebs_ObjectRef to NULL"),
      b"ebs_ObjectArr 1 NULL\n")

# Strings: quoted in text, zero-terminated in binary; the list block has an
# int32 0, the count and the strings (binary), or quoted lines up to
# end_of_list (text), which may also come counted.
check("boxed string binary", run(["write", "ebs_StringObj", "binary", "a b"]), tag("ebs_StringObj") + b"a b\0")
check("boxed string text", run(["write", "ebs_StringObj", "ascii", "a b"]), b'ebs_StringObj "a b"')
check("boxed string read", run(["read"], tag("ebs_StringObj") + b"x#y\0"), b"ebs_StringObj|x#y\n")
check("boxed string read text", run(["read"], b'ebs_StringObj # c\n  "say #1"'), b"ebs_StringObj|say #1\n")
strings_binary = tag("ebs_StringListObj") + struct.pack("<ii", 0, 3) + b"a\0\0end_of_list\0"
check("string list binary", run(["write", "ebs_StringListObj", "binary", "a", "", "end_of_list"]), strings_binary)
check("string list text", run(["write", "ebs_StringListObj", "ascii", "a", ""]), b'ebs_StringListObj \n"a"\n""\nend_of_list\n')
check("string list read binary", run(["read"], strings_binary), b"ebs_StringListObj|a||end_of_list\n")
check("string list read closed", run(["read"], b'ebs_StringListObj "x" # two\n "y"\nend_of_list'), b"ebs_StringListObj|x|y\n")
strarr_binary = tag("ebs_StringArr") + struct.pack("<ii", 100, 2) + b"x y\0\0"
check("string array binary", run(["write", "ebs_StringArr", "binary", "x y", ""]), strarr_binary)
check("string array text", run(["write", "ebs_StringArr", "ascii", "x y", ""]), b'ebs_StringArr 1.00\nsize = 2\n"x y"\n""\n')
check("string array read binary", run(["read"], strarr_binary), b"ebs_StringArr|x y|\n")
check("string array read text", run(["read"], b'ebs_StringArr 0.9 # older\n size = 2 "a"\n\t"b c"'), b"ebs_StringArr|a|b c\n")
check("string list read counted", run(["read"], b'ebs_StringListObj size = 1 "z"'), b"ebs_StringListObj|z\n")

# Keyed sets: version 100, fill merge size, block size and count, then per
# element the key (zero-terminated string or int64) and a reference; text
# names each header field and writes "key = object" lines.
# Key bytes compare as signed values: 0xC3 sorts before "A".
sset_binary = (tag("ebs_ObjectSSet") + struct.pack("<4i", 100, 1024, 3, 3) + b"\0" + ref() + b"\xc3\0" + ref()
               + b"A\0" + ref(int5))
check("string set binary", run(["write", "ebs_ObjectSSet", "binary", "A=5", "\xc3=NULL".encode("latin-1").decode(
    "utf-8", "surrogateescape"), "=NULL"]), sset_binary)
sset_text = (b"ebs_ObjectSSet 1.00\nfill merge size = 1024\nblock size =    2\nsize =          2\n"
             b"\"\" = NULL\n\"key\" = ebs_IntObj 5 \n")
check("string set text", run(["write", "ebs_ObjectSSet", "ascii", "key=5", "=NULL"]), sset_text)
check("string set read binary", run(["read"], sset_binary), b"ebs_ObjectSSet 3 =NULL \xc3=NULL A=5\n")
check("string set read text", run(["read"], sset_text), b"ebs_ObjectSSet 2 =NULL key=5\n")
# Two stored runs merge on reading; the free form sorts its keys in.
check("string set read runs", run(["read"], b'ebs_ObjectSSet 1.00 # hand made\n block size = 1\n size = 3\n'
                                          b' "m" = NULL\n "b" = ebs_IntObj 2\n "z" = NULL\n'),
      b"ebs_ObjectSSet 3 b=2 m=NULL z=NULL\n")
check("string set read free", run(["read"], b'ebs_ObjectSSet 1.00 { "y" = ebs_IntObj 1 "x" = NULL }'),
      b"ebs_ObjectSSet 2 x=NULL y=1\n")
iset_binary = (tag("ebs_ObjectISet") + struct.pack("<4i", 100, 1024, 2, 2) + struct.pack("<q", -(1 << 40)) + ref()
               + struct.pack("<q", 7) + ref(int5))
check("id set binary", run(["write", "ebs_ObjectISet", "binary", "7=5", f"{-(1 << 40)}=NULL"]), iset_binary)
check("id set text", run(["write", "ebs_ObjectISet", "ascii", "7=5"]),
      b"ebs_ObjectISet 1.00\nfill merge size = 1024\nblock size =    1\nsize =          1\n7 = ebs_IntObj 5 \n")
check("id set read binary", run(["read"], iset_binary), f"ebs_ObjectISet 2 {-(1 << 40)}=NULL 7=5\n".encode())
check("id set read text", run(["read"], b"ebs_ObjectISet 1.00\n 9 = ebs_IntObj 3 # nine\n -1 = NULL\nend_of_list"),
      b"ebs_ObjectISet 2 -1=NULL 9=3\n")

# The id-keyed set: the ascending ids as an int array, the element count
# (absent in the old binary io types 4 and 5), the references; text gives
# "id = n" before each reference and closes with end_of_list.
oset_binary = (tag("ebs_ObjectSet") + tag("ebs_IntArr") + struct.pack("<3i", 2, -4, 9) + struct.pack("<i", 2)
               + ref() + ref(int5))
check("id-keyed set binary", run(["write", "ebs_ObjectSet", "binary", "9=5", "-4=NULL"]), oset_binary)
check("id-keyed set text", run(["write", "ebs_ObjectSet", "ascii", "9=5", "-4=NULL"]),
      b"ebs_ObjectSet id = -4\nebs_ObjectRef to NULL \nid = 9\nebs_ObjectRef to ebs_IntObj 5 \nend_of_list\n")
check("id-keyed set read binary", run(["read"], oset_binary), b"ebs_ObjectSet 2 -4=NULL 9=5\n")
check("id-keyed set read text", run(["read"], b"ebs_ObjectSet # hand made\n{ id = 3 ebs_IntObj 1\n  id = 1 NULL }"),
      b"ebs_ObjectSet 2 1=NULL 3=1\n")

# The file list: per element a file reference (tag of class 24, a presence
# byte, a named byte, the zero-terminated name); text quotes each name on a
# line of its own and closes with end_of_list. A text without class tag is a
# plain list of names.
def fref(name):
    return tag("ebs_ObjectFRef") + b"\x01\x01" + name + b"\0"


flist_binary = tag("ebs_ObjectFList") + struct.pack("<i", 2) + fref(b"a.dat") + fref(b"m/b.dat")
check("file list binary", run(["write", "ebs_ObjectFList", "binary", "a.dat", "m\\b.dat"]), flist_binary)
flist_text = b'ebs_ObjectFList \nebs_ObjectFRef to "a.dat"\nebs_ObjectFRef to "m/b.dat"\nend_of_list\n'
check("file list text", run(["write", "ebs_ObjectFList", "ascii", "a.dat", "m/b.dat"]), flist_text)
check("file list read binary", run(["read"], flist_binary), b"ebs_ObjectFList 2|a.dat|m/b.dat\n")
check("file list read text", run(["read"], b'ebs_ObjectFList # two files\n  "a.dat"\n  ebs_ObjectFRef to "m\\b.dat"\n'
                                          b'end_of_list\n'), b"ebs_ObjectFList 2|a.dat|m/b.dat\n")
check("file list read empty binary", run(["read"], tag("ebs_ObjectFList") + struct.pack("<i", -3)), b"ebs_ObjectFList 0\n")

# Small values without a class tag: binary fields packed as they are, text
# with labels.
VALUES = [
    ("complex", ["1.5", "-2"], struct.pack("<ff", 1.5, -2), b"( 1.5 + i-2 )", b"(1.5 + i -2)", b"1.5 -2\n"),
    ("rgb", ["255", "0", "12"], bytes([255, 0, 12]), b"[r = 255, g = 0, b = 12]", b" [r = 256\n, g = -1, b = 12 ]",
     b"0 255 12\n"),
    ("bgr", ["10", "0.5", "-3"], struct.pack("<fff", 10, 0.5, -3), b"[b = 10, g = 0.5, r = -3]",
     b"[b = 1e1 , g = .5, r = -3.0]", b"10 0.5 -3\n"),
    ("uv", ["3", "4"], bytes([3, 4]), b"[u = 3, v = 4]", b"[u = 3\n, v = 4]", b"3 4\n"),
    ("command", ["copy a to b", "5"], b"copy a to b\0" + struct.pack("<i", 5), b"string = copy a to b\nindex =  5\n",
     b"string =\t copy a to b\r\nindex = 5", b"copy a to b|5\n"),
]
for kind, fields, raw, text, hand, printed in VALUES:
    check(f"{kind} binary", run(["value", kind, "binary"] + fields), raw)
    check(f"{kind} text", run(["value", kind, "ascii"] + fields), text)
    check(f"{kind} read binary", run(["readvalue", kind, "binary"], raw), printed if kind != "rgb" else b"255 0 12\n")
    check(f"{kind} read text", run(["readvalue", kind, "ascii"], hand), printed)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("cross-check passed")
