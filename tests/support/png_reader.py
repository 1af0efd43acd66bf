# An independent PNG reader for tests: Python's struct and zlib only, so a picture the game
# writes is checked by code that shares nothing with its encoder. Checks the signature, every
# chunk's CRC, IHDR and IEND, inflates IDAT and undoes the five row filters of an 8-bit RGBA
# image. Prints "W H" and then every pixel as rrggbbaa, top row first, separated by spaces;
# or "ERR reason".
import struct, sys, zlib

data = open(sys.argv[1], 'rb').read()
if data[:8] != b'\x89PNG\r\n\x1a\n':
    print('ERR signature'); sys.exit()
pos, idat, ihdr, end = 8, b'', None, False
while pos < len(data):
    length, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    crc = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0]
    if zlib.crc32(kind + body) & 0xffffffff != crc:
        print('ERR crc', kind); sys.exit()
    if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    if kind == b'IEND': end = True
    pos += 12 + length
if ihdr is None or not end:
    print('ERR chunks'); sys.exit()
w, h, depth, ctype, _, _, interlace = ihdr
if depth != 8 or ctype != 6 or interlace != 0:
    print('ERR format', depth, ctype, interlace); sys.exit()
raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    if f == 2:
        line = bytearray((x + p) & 255 for x, p in zip(line, prev))
    elif f != 0:
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
print(w, h)
print(' '.join(bytes(r[i:i + 4]).hex() for r in rows for i in range(0, stride, 4)))
