#!/usr/bin/env python3
"""Records the broker's side of a real session as a seed of fuzz_mqtt_session.

Usage: record-session.py LISTEN_PORT BROKER_PORT SEED_FILE [SETTINGS_BYTE]

Relays one client connection on 127.0.0.1:LISTEN_PORT to the broker on BROKER_PORT and writes
every piece the broker sent, as it arrived, into a seed: the settings byte, then "switch on"
(09 01), "advance 100 ms" (01 02), "accept" (02 00), and for each piece a feed operation
(00 length bytes, pieces longer than 255 bytes split) followed by a short advance (01 01),
so that the fuzzer starts from the byte streams and cuts a real broker produced.
"""
import socket
import sys
import threading


def main():
    listen_port, broker_port, seed = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    settings = int(sys.argv[4], 0) if len(sys.argv) > 4 else 0x05
    server = socket.create_server(("127.0.0.1", listen_port))
    print("READY", flush=True)
    client, _ = server.accept()
    broker = socket.create_connection(("127.0.0.1", broker_port))
    pieces = []

    def up():
        while data := client.recv(65536):
            broker.sendall(data)
        broker.shutdown(socket.SHUT_WR)

    threading.Thread(target=up, daemon=True).start()
    while data := broker.recv(65536):
        pieces.append(data)
        client.sendall(data)
    client.close()
    out = bytearray([settings, 0x09, 0x01, 0x01, 0x02, 0x02, 0x00])
    for piece in pieces:
        for i in range(0, len(piece), 255):
            part = piece[i:i + 255]
            out += bytes([0x00, len(part)]) + part + bytes([0x01, 0x01])
    with open(seed, "wb") as f:
        f.write(out)
    print(f"{len(pieces)} pieces, {len(out)} bytes", flush=True)


if __name__ == "__main__":
    main()
