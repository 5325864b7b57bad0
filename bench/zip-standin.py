# Writes a stand-in for a business database backup when no database server
# is at hand: length-prefixed records of customers, orders, order lines and
# invoices with numbers, dates and Swedish text, in the proportions of the
# real backup. Usage: zip-standin.py FILE ORDER-LINES
import random
import struct
import sys

random.seed(11)
path, rows = sys.argv[1], int(sys.argv[2])
towns = "Stockholm Göteborg Malmö Uppsala Västerås Örebro Linköping Jönköping Umeå Luleå".split()
goods = "skruv mutter bräda planka list kabel lampa kontakt rör koppling ventil färg lack pensel hink".split()


def field(tag, value):
    data = value.encode("utf-8") if isinstance(value, str) else value
    return struct.pack("<BH", tag, len(data)) + data


with open(path, "wb") as out:
    out.write(b"ORVELLA-BACKUP\x00\x0a" + bytes(48))
    for i in range(1, 20001):
        out.write(b"K" + struct.pack("<I", i) + field(1, "Företag %d AB" % i) +
                  field(2, "Storgatan %d, plan %d" % (i % 97, i % 7)) + field(3, random.choice(towns)) +
                  field(4, "08-%d" % (100000 + i)) + field(5, "info%d@foretag%d.se" % (i, i % 300)) +
                  struct.pack("<qI", i * 13 % 50000 * 100, 45000 + i % 3000))
    line = 0
    order = 0
    while line < rows:
        order += 1
        chunk = [b"O" + struct.pack("<IIIB", order, 1 + order * 7 % 20000, 45000 + order % 1500, order % 5) +
                 field(6, "REF-%d" % order) +
                 (field(7, "Leverans till %s, ring före" % random.choice(towns)) if order % 3 == 0 else b"")]
        for r in range(1, 2 + order % 8):
            line += 1
            chunk.append(b"R" + struct.pack("<IHIIqH", order, r, 1 + line * 13 % 5000, 1 + line % 40,
                                            (line * 7 % 2000) * 100 + 95, line % 4 * 250) +
                         field(8, "Rad %d: %s %s" % (r, random.choice(goods), random.choice(goods))))
        chunk.append(b"F" + struct.pack("<IIqqII", order, order, order * 97 % 100000 * 100 + 50,
                                        order * 97 % 100000 * 25, 45030, 0 if order % 4 == 0 else 45000) +
                     field(9, "%020d" % (order * 7)))
        out.write(b"".join(chunk))
