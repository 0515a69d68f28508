#!/usr/bin/env python3
"""Writes the decoder's seed corpus (fuzz/corpus/decoder) from our own simulator.

Usage: fuzz/make-decoder-seeds.py PATH-TO-nimbo-sim
Each seed is the 300 input registers as the tool polls them (high byte first) and one byte of
decoder mode flags, taken from the simulator in several unit and reference settings and with
injected faults (NaN, infinity, an unknown model code), so fuzzing starts from valid images.
"""
import os
import re
import socket
import struct
import subprocess
import sys

UNIT = 18
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "decoder")


class Master:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.tid = 0

    def request(self, pdu):
        self.tid += 1
        self.sock.sendall(struct.pack(">HHHB", self.tid, 0, len(pdu) + 1, UNIT) + pdu)
        header = self._read(7)
        length = struct.unpack(">H", header[4:6])[0]
        return self._read(length - 1)

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("simulator closed the connection")
            data += chunk
        return data

    def image(self):
        words = b""
        for block in range(3):
            answer = self.request(struct.pack(">BHH", 4, block * 100, 100))
            if answer[0] != 4:
                raise RuntimeError("exception reading block %d" % block)
            words += answer[2:]
        return words

    def write(self, address, values):
        pdu = struct.pack(">BHHB", 16, address, len(values), 2 * len(values))
        pdu += b"".join(struct.pack(">H", v) for v in values)
        if self.request(pdu)[0] != 16:
            raise RuntimeError("write to %d refused" % address)


def password(text):
    return [text[i] | text[i + 1] << 8 for i in range(0, len(text), 2)]


def main():
    sim = subprocess.Popen([sys.argv[1], "--tcp", "127.0.0.1:0"], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, text=True)
    try:
        banner = sim.stdout.readline()
        port = int(re.search(r":(\d+),", banner).group(1))
        master = Master(port)

        def control(line):
            sim.stdin.write(line + "\n")
            sim.stdin.flush()
            sim.stdout.readline()  # the reply: the command has been applied

        os.makedirs(OUT, exist_ok=True)

        def seed(name, modes=(0, 1, 2, 3, 7)):
            image = master.image()
            for mode in modes:
                with open(os.path.join(OUT, "%s-mode%d.bin" % (name, mode)), "wb") as f:
                    f.write(image + bytes([mode]))

        seed("default")
        master.write(100, password(b"LEVEL3"))  # opens the configuration window
        for unit, reference in ((2, 2), (3, 7), (4, 2), (1, 4)):
            master.write(0, [unit, reference])
            seed("unit%d-reference%d" % (unit, reference), modes=(0, 3))
        control("float 2 nan")
        control("float 6 -inf")
        seed("nan-inf", modes=(0, 3))
        control("release all")
        control("input 66 99")
        seed("unknown-model", modes=(0, 3))
    finally:
        sim.stdin.close()
        sim.terminate()
        sim.wait()


if __name__ == "__main__":
    main()
