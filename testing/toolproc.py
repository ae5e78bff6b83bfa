"""Run a test tool's cases through one long-lived "--serve" process.

run() takes the arguments subprocess.run takes in the cross-checks (a command
list, input bytes, capture_output, check) and returns a CompletedProcess, so a
script switches by calling toolproc.run instead of subprocess.run. Each case
still runs in a fresh fork of the tool (see testing/toolserver.h); only the
process start is shared.
"""

import atexit
import os
import struct
import subprocess

_servers = {}


def _read_exact(stream, size):
    data = stream.read(size)
    if len(data) != size:
        raise RuntimeError("test tool server closed its output")
    return data


def _server(program):
    server = _servers.get(program)
    if server is None or server.poll() is not None:
        server = subprocess.Popen([program, "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        _servers[program] = server
    return server


def run(cmd, input=None, capture_output=True, check=False, text=False, **unused):
    """Output is always captured (stdout= and stderr= are accepted and ignored)."""
    program, args = str(cmd[0]), [os.fsencode(str(a)) for a in cmd[1:]]
    data = input or b""
    if isinstance(data, str):
        data = data.encode()
    server = _server(program)
    request = [struct.pack("<I", len(args))]
    for arg in args:
        request += [struct.pack("<I", len(arg)), arg]
    request += [struct.pack("<I", len(data)), data]
    server.stdin.write(b"".join(request))
    server.stdin.flush()
    (code,) = struct.unpack("<i", _read_exact(server.stdout, 4))
    (size,) = struct.unpack("<I", _read_exact(server.stdout, 4))
    out = _read_exact(server.stdout, size)
    (size,) = struct.unpack("<I", _read_exact(server.stdout, 4))
    err = _read_exact(server.stdout, size)
    if text:
        out, err = out.decode(), err.decode()
    done = subprocess.CompletedProcess(list(cmd), code, out, err)
    if check:
        done.check_returncode()
    return done


@atexit.register
def _close():
    for server in _servers.values():
        if server.poll() is None:
            server.stdin.close()
            server.wait()
