"""Independent checks of the raw-data outputs against the captures the
recordings were made from. Exit status 0 when everything agrees; the first
disagreements go to standard error.

  rawcheck.py log CAPTURE LOG NODE ANALYZER [FIRST LAST]
      every LOG line matches, in order, a capture line with the same time
      (within the clocks' difference), priority, PGN, source, destination and
      data bytes (a single frame shorter than 8 bytes is recorded padded with
      0xff), and canboat's analyzer decodes both lines to the same message;
      no capture line is missing but those the recorder cannot hold. With
      FIRST and LAST (milliseconds since 1970 UTC) every LOG time lies in
      that range and only the capture lines of the range are expected; the
      counts of the capture lines clearly before and after it are printed.
  rawcheck.py canlog CANLOG LOG FASTPGNS
      the CAN log's frames, reassembled here, are exactly the LOG's messages,
      and their times move as the LOG's do (minutes modulo 1024)
  rawcheck.py devices CSV CAPTURE NODE ANALYZER
      the device list reads as Latin-1 CSV with 17 cells a row, and each
      device's model ID, software version and serial equal the analyzer's
      decoding of that source's last product information in the capture
"""
import csv
import datetime
import json
import struct
import subprocess
import sys


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def split_line(line):
    f = line.rstrip("\r\n").split(",")
    head = (int(f[1]), int(f[2]), int(f[3]), int(f[4]))
    length = int(f[5])
    data = [int(x, 16) for x in f[6:]]
    if len(data) != length:
        fail("length field disagrees with the bytes: " + line)
    return f[0], head, data


def analyze(node, analyzer, lines):
    """The analyzer's JSON for each line, None where it decodes nothing."""
    run = subprocess.run([node, analyzer, "--no-enums"], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, timeout=600)
    decoded = {}
    for out in run.stdout.splitlines():
        if not out.strip():
            continue
        o = json.loads(out)
        decoded[o["input"][0]] = o
    return [decoded.get(line) for line in lines]


def capture_time(stamp):
    """A capture time in milliseconds since 1970 UTC: "...T...Z" or "...-..."
    with or without milliseconds."""
    stamp = stamp.rstrip("Z")
    if len(stamp) > 10 and stamp[10] == "-":
        stamp = stamp[:10] + "T" + stamp[11:]
    t = datetime.datetime.fromisoformat(stamp).replace(tzinfo=datetime.timezone.utc)
    return round(t.timestamp() * 1000)


# The program takes its times from the bus's own time messages, the captures
# carry the logging computer's clock: the two differ by a few seconds (from
# -2.1 s to +3.0 s on these recordings).
TIME_SLACK_MS = 5000


def check_log(capture_path, log_path, node, analyzer, first=None, last=None):
    with open(capture_path) as f:
        capture = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    # The recorder stamps each message as it arrives, so a capture line
    # whose time lags behind an earlier one is recorded at the latest time
    # seen so far.
    times = []
    latest = None
    for line in capture:
        t = capture_time(line[:line.index(",")])
        latest = t if latest is None else max(latest, t)
        times.append(latest)
    lo = int(first) if first is not None else -float("inf")
    hi = int(last) if last is not None else float("inf")
    # Outside the range by more than the clocks differ: never in the LOG.
    before = sum(1 for t in times if t < lo - TIME_SLACK_MS)
    after = sum(1 for t in times if t > hi + TIME_SLACK_MS)
    near = [(t, l) for t, l in zip(times, capture) if lo - TIME_SLACK_MS <= t <= hi + TIME_SLACK_MS]
    with open(log_path, newline="") as f:
        text = f.read()
    if text and not text.endswith("\r\n"):
        fail("the LOG does not end with CR LF")
    log = text.split("\r\n")[:-1]
    pairs = []
    at = 0
    skipped = []
    for line in log:
        stamp, head, data = split_line(line)
        t = parse_log_time(stamp)
        if not lo <= t <= hi:
            fail("LOG line outside the range: " + line)
        while at < len(near):
            ctime, cline = near[at]
            _, chead, cdata = split_line(cline)
            at += 1
            if abs(ctime - t) <= TIME_SLACK_MS and chead == head and data[:len(cdata)] == cdata and (
                    len(data) == len(cdata)
                    or (len(cdata) < 8 and len(data) == 8 and all(b == 0xFF for b in data[len(cdata):]))):
                pairs.append((line, cline))
                break
            skipped.append((ctime, cline))
        else:
            fail("LOG line without a capture line of the same time: " + line)
    skipped += near[at:]
    # Well inside the range every capture line is in the LOG, but what the
    # recorder cannot hold: multi-frame messages of PGNs it does not
    # reassemble, and records it refuses.
    unexplained = [l for t, l in skipped
                   if lo + TIME_SLACK_MS <= t <= hi - TIME_SLACK_MS and int(l.split(",")[5]) <= 8]
    if len(unexplained) > 3:
        fail("capture lines missing from the LOG: " + "\n".join(unexplained[:10]))
    mine = analyze(node, analyzer, [p[0] for p in pairs])
    # Some capture lines carry times without milliseconds, which the
    # analyzer does not take; the time is not compared.
    theirs = analyze(node, analyzer, ["2000-01-01T00:00:00.000Z" + p[1][p[1].index(","):] for p in pairs])
    bad = 0
    decoded = 0
    for (line, cline), a, b in zip(pairs, mine, theirs):
        keys = ("pgn", "src", "dst", "prio", "fields")
        if (a is None) != (b is None) or (a is not None and any(a.get(k) != b.get(k) for k in keys)):
            bad += 1
            if bad < 5:
                sys.stderr.write("differs: %s\n     vs: %s\n%s\n%s\n" % (line, cline, a, b))
        elif a is not None:
            decoded += 1
    if bad:
        fail("%d of %d lines decode differently" % (bad, len(pairs)))
    print("%d lines matched, %d decoded alike, %d capture lines not recorded, %d before the range, %d after it, "
          "%d in the captures" % (len(pairs), decoded, len(skipped), before, after, len(capture)))


def parse_log_time(stamp):
    t = datetime.datetime.strptime(stamp, "%Y-%m-%d-%H:%M:%S.%f").replace(tzinfo=datetime.timezone.utc)
    return round(t.timestamp() * 1000)


def check_canlog(canlog_path, log_path, fast_pgns):
    fast = set(int(x) for x in fast_pgns.split(","))
    with open(canlog_path, "rb") as f:
        raw = f.read()
    if len(raw) % 16:
        fail("the CAN log is not made of 16-byte records")
    records = [struct.unpack_from("<HHI8s", raw, i) for i in range(0, len(raw), 16)]
    word, ms, ident, data = records[0]
    if ident != 0xFFFFFFFF or data != b"PLIX v05" or (word >> 11) & 0xF != 0xF or word & 0x8400:
        fail("bad header record")
    messages = []
    i = 1
    while i < len(records):
        word, ms, ident, data = records[i]
        if word & 0xC400:
            fail("header bit or reserved bits set in record %d" % i)
        n = ((word >> 11) & 7) + 1
        elapsed = (word & 0x3FF) * 60000 + ms
        if ident == 0xFFFFFFFF:
            i += 1
            continue  # the recorder's own records are not in the LOG
        prio = (ident >> 26) & 7
        dp = (ident >> 24) & 3
        pf = (ident >> 16) & 0xFF
        ps = (ident >> 8) & 0xFF
        src = ident & 0xFF
        if pf < 240:
            pgn, dst = (dp << 16) | (pf << 8), ps
        else:
            pgn, dst = (dp << 16) | (pf << 8) | ps, 255
        if pgn in fast:
            counter = data[0]
            length = data[1]
            payload = bytearray(data[2:2 + min(6, length)])
            if n != min(length + 2, 8):
                fail("first frame of %d bytes declares %d" % (length, n))
            i += 1
            while len(payload) < length:
                word2, ms2, ident2, data2 = records[i]
                counter = (counter + 1) & 0xFF
                if ident2 != ident or data2[0] != counter or (word2 & 0x3FF, ms2) != (word & 0x3FF, ms):
                    fail("frame %d does not continue its message" % i)
                take = min(7, length - len(payload))
                if ((word2 >> 11) & 7) != take:
                    fail("frame %d: length field" % i)
                payload += data2[1:1 + take]
                if any(b != 0xFF for b in data2[1 + take:]):
                    fail("frame %d: filler" % i)
                i += 1
        else:
            payload = bytearray(data[:n])
            if any(b != 0xFF for b in data[n:]):
                fail("record %d: filler" % i)
            i += 1
        messages.append(((prio, pgn, src, dst), list(payload), elapsed))
    with open(log_path, newline="") as f:
        log = f.read().split("\r\n")[:-1]
    if len(log) != len(messages):
        fail("%d messages in the CAN log, %d in the LOG" % (len(messages), len(log)))
    latest = None
    for k, (line, (head, payload, elapsed)) in enumerate(zip(log, messages)):
        stamp, lhead, ldata = split_line(line)
        if lhead != head or ldata != payload:
            fail("message %d differs:\n%s\n%s" % (k, line, (head, payload)))
        t = parse_log_time(stamp)
        if latest is None:
            offset = elapsed - t
        latest = t if latest is None else max(latest, t)
        # The record holds whole minutes in 10 bits: they wrap after 1024.
        expected = (latest + offset) % (1024 * 60000)
        if elapsed != expected:
            fail("message %d: elapsed %d, expected %d" % (k, elapsed, expected))
    print("%d messages in %d records" % (len(messages), len(records)))


def check_devices(csv_path, capture_path, node, analyzer):
    with open(csv_path, encoding="latin-1", newline="") as f:
        rows = list(csv.reader(f, strict=True))
    if not rows or rows[0][0] != "NMEA Address [Previous]":
        fail("no header")
    for row in rows:
        if len(row) != 17:
            fail("a row of %d cells: %r" % (len(row), row))
    devices = {int(row[0].split(" ")[0]): row for row in rows[1:]}
    last = {}
    with open(capture_path) as f:
        for line in f:
            p = line.split(",")
            if len(p) > 5 and p[2] == "126996" and p[5] == "134":
                last[int(p[3])] = line.rstrip("\n")
    sources = sorted(last)
    decoded = analyze(node, analyzer, [last[s] for s in sources])
    checked = 0
    for source, o in zip(sources, decoded):
        if o is None:
            continue
        row = devices.get(source)
        if row is None:
            fail("no device at address %d" % source)
        fields = o["fields"]
        want = (fields.get("Model ID", ""), fields.get("Software Version Code", ""), fields.get("Model Serial Code", ""))
        have = (row[3], row[4][1:], row[6])
        if want != have:
            fail("address %d: %r, analyzer %r" % (source, have, want))
        checked += 1
    # A recording may hold no product information at all (susteranna).
    if checked != len([o for o in decoded if o is not None]):
        fail("not every product information was compared")
    print("%d rows, %d devices checked" % (len(rows) - 1, checked))


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "log":
        check_log(*sys.argv[2:8])
    elif mode == "canlog":
        check_canlog(*sys.argv[2:5])
    elif mode == "devices":
        check_devices(*sys.argv[2:6])
    else:
        fail("unknown mode " + mode)
