#!/usr/bin/env python3
"""Expected AIS targets of a plain-text NMEA 2000 capture, as JSON on stdout.

Each capture line is `timestamp,priority,pgn,source,destination,length,bytes...`
with fast-packet payloads already reassembled. For every MMSI the output holds
the name, call sign, AIS class and the positions in capture order as
[UTC milliseconds, latitude, longitude] with the raw 1e-7 degree integers.
Every available position is listed: the caller keeps every position and the
captures it is used with hold no jumps.
"""
import datetime
import json
import struct
import sys

POS_A, POS_B, STATIC_A, STATIC_B_A, STATIC_B_B = 129038, 129039, 129794, 129809, 129810
MIN_LENGTH = {POS_A: 26, POS_B: 25, STATIC_A: 75, STATIC_B_A: 25, STATIC_B_B: 33}
NOT_AVAILABLE = 0x7FFFFFFF


def utc_ms(stamp):
    t = datetime.datetime.fromisoformat(stamp.rstrip('Z')).replace(tzinfo=datetime.timezone.utc)
    return int(round(t.timestamp() * 1000))


def blank(field):
    return field[0] in (0x00, 0xFF)


def text(field):
    out = bytearray()
    for b in field:
        if b in (0x00, 0xFF):
            break
        out.append(0x20 if b == 0x40 else b)
    return out.decode('latin-1').rstrip(' ')


def main(path):
    vessels = {}

    def vessel(mmsi):
        return vessels.setdefault(mmsi, {'name': '', 'callsign': '', 'classA': True, 'positions': []})

    for line in open(path, encoding='latin-1'):
        f = line.strip().split(',')
        if len(f) < 6 or line.startswith('#'):
            continue
        pgn, n = int(f[2]), int(f[5])
        if pgn not in MIN_LENGTH or n < MIN_LENGTH[pgn]:
            continue
        data = bytes(int(x, 16) for x in f[6:6 + n])
        (mmsi,) = struct.unpack_from('<I', data, 1)
        if pgn in (POS_A, POS_B):
            lon, lat = struct.unpack_from('<ii', data, 5)
            if NOT_AVAILABLE in (lon, lat) or abs(lat) > 900000000 or abs(lon) > 1800000000:
                continue
            v = vessel(mmsi)
            if pgn == POS_B:
                v['classA'] = False
            if (lat, lon) != (0, 0):
                v['positions'].append([utc_ms(f[0]), lat, lon])
        elif pgn == STATIC_A:
            v = vessel(mmsi)
            if not blank(data[9:16]):
                v['callsign'] = text(data[9:16])
            if not blank(data[16:36]):
                v['name'] = text(data[16:36])
        elif pgn == STATIC_B_A:
            v = vessel(mmsi)
            v['classA'] = False
            if not v['name'] and not blank(data[5:25]):
                v['name'] = text(data[5:25])
        elif pgn == STATIC_B_B:
            v = vessel(mmsi)
            v['classA'] = False
            if not v['callsign'] and not blank(data[13:20]):
                v['callsign'] = text(data[13:20])

    json.dump({str(m): v for m, v in vessels.items()}, sys.stdout)


if __name__ == '__main__':
    main(sys.argv[1])
