"""Speaks to a yomibi-server on loopback the way a client would: a WebSocket upgrade whose first
frame must be the server's Welcome, then an HTTP download of a weather clip and the status page.
usage: server_probe.py PORT CLIP_FILE"""
import base64
import os
import socket
import sys


def request(port, text):
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall(text.encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return data
            data += chunk


def websocket_welcome(port):
    key = base64.b64encode(os.urandom(16)).decode()
    with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
        s.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = s.recv(4096)
            assert chunk, "closed during the handshake"
            data += chunk
        head, rest = data.split(b"\r\n\r\n", 1)
        assert head.startswith(b"HTTP/1.1 101"), head
        while len(rest) < 2:
            rest += s.recv(4096)
        assert rest[0] == 0x82, f"first frame is not a final binary frame: {rest[:2]!r}"
        # A short frame, whose first message is the MessagePack array [100, version, serverName].
        while len(rest) < 4:
            rest += s.recv(4096)
        assert rest[1] < 126 and rest[2] == 0x93 and rest[3] == 100, f"no Welcome in {rest[:8]!r}"


def main():
    port, clip = int(sys.argv[1]), sys.argv[2]
    websocket_welcome(port)
    reply = request(port, "GET /Resources/movie_ingame_sunny/V_AppIngame_Sunny_1.mp4 HTTP/1.1\r\n"
                          "Host: x\r\nConnection: close\r\n\r\n")
    head, body = reply.split(b"\r\n\r\n", 1)
    assert head.startswith(b"HTTP/1.1 200"), head
    assert body == open(clip, "rb").read(), "the clip is not the packaged file"
    reply = request(port, "GET /site/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    assert reply.startswith(b"HTTP/1.1 200") and b"<html lang=" in reply, reply[:200]
    reply = request(port, "GET /status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    assert reply.startswith(b"HTTP/1.1 200") and b"<title>yomibi-server status</title>" in reply, reply[:200]
    print("server probe: WebSocket welcome, clip download, the game's page and the status page")


if __name__ == "__main__":
    main()
