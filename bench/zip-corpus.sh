#!/usr/bin/env bash
# Makes the archiver benchmark's corpus in DIR (default /tmp/orv-zip-corpus):
#   Orvella_backup.gbk  a backup of a business database (customers, articles,
#                       orders, order lines, invoices) of a few hundred MB,
#                       written by a private database server on a loopback port
#   random.bin          256 MiB of random bytes (incompressible)
#   text.txt            256 MiB of log-like text
# With --stand-in, or when the database server cannot be started, the backup
# is replaced by a stand-in made of the same kind of records without a server
# (the script says so). Existing files are kept; delete them to remake them.
set -euo pipefail

dir=/tmp/orv-zip-corpus
standIn=0
rows=${ORV_BENCH_ROWS:-3000000}
for arg in "$@"; do
  case "$arg" in
    --stand-in) standIn=1 ;;
    *) dir=$arg ;;
  esac
done
mkdir -p "$dir"
here=$(cd "$(dirname "$0")" && pwd)

if [ ! -f "$dir/random.bin" ]; then
  echo "corpus: random.bin (256 MiB)"
  head -c $((256 * 1024 * 1024)) /dev/urandom >"$dir/random.bin"
fi

if [ ! -f "$dir/text.txt" ]; then
  echo "corpus: text.txt (256 MiB)"
  /usr/bin/python3 - "$dir/text.txt" <<'PY'
import random, sys
random.seed(7)
words = ("order kund faktura artikel leverans betalning lager konto moms rabatt offert retur "
         "Stockholm Göteborg Malmö Uppsala Västerås Örebro Linköping Helsingborg Jönköping Norrköping").split()
levels = ["INFO", "INFO", "INFO", "DEBUG", "WARN", "ERROR"]
target = 256 * 1024 * 1024
with open(sys.argv[1], "w", encoding="utf-8") as out:
    written = 0
    n = 0
    while written < target:
        lines = []
        for _ in range(1000):
            n += 1
            line = "2024-05-%02d %02d:%02d:%02d.%03d %-5s [%s] %s %d: %s\n" % (
                1 + n % 28, n % 24, n % 60, (n * 7) % 60, n % 1000, random.choice(levels),
                random.choice(words), random.choice(words), random.randrange(100000),
                " ".join(random.choice(words) for _ in range(random.randrange(3, 12))))
            lines.append(line)
        chunk = "".join(lines)
        out.write(chunk)
        written += len(chunk.encode("utf-8"))
    out.truncate(target)
PY
fi

[ -f "$dir/Orvella_backup.gbk" ] && exit 0

makeStandIn() {
  echo "corpus: Orvella_backup.gbk as a stand-in (records like a business database backup, made without the server)"
  /usr/bin/python3 "$here/zip-standin.py" "$dir/Orvella_backup.gbk" "$rows"
}

if [ "$standIn" = 1 ] || [ ! -x /usr/sbin/firebird ]; then
  makeStandIn
  exit 0
fi

# A private server instance on a free loopback port, stopped by its pid at the end.
P=$(mktemp -d /tmp/orv-zip-fb.XXXXXX)
stopServer() {
  "$here/../scripts/db-server" stop "$P" >/dev/null 2>&1 || true
  rm -rf "$P"
}
trap stopServer EXIT
if ! "$here/../scripts/db-server" start "$P" 0 >/dev/null; then
  echo "corpus: the database server did not start" >&2
  makeStandIn
  exit 0
fi
port=$(cat "$P/port")

db="localhost/$port:$P/data/orvella.fdb"
auth=(-user SYSDBA -password bramblefx)
echo "corpus: filling a business database with $rows order lines (server on 127.0.0.1:$port)"
if ! isql-fb -q -ch UTF8 "${auth[@]}" <<SQL
create database '$db' user 'SYSDBA' password 'bramblefx' page_size 8192 default character set UTF8;
create table kund (id integer not null primary key, namn varchar(60), adress varchar(80), postnr char(6),
  ort varchar(40), telefon varchar(20), epost varchar(80), kredit numeric(12,2), skapad timestamp);
create table artikel (id integer not null primary key, benamning varchar(80), enhet varchar(10),
  pris numeric(12,2), lagersaldo integer, beskrivning varchar(400));
create table orderhuvud (id integer not null primary key, kund integer, orderdatum date, status char(1),
  referens varchar(40), anteckning varchar(200));
create table orderrad (orderid integer not null, rad integer not null, artikel integer, antal integer,
  apris numeric(12,2), rabatt numeric(5,2), text varchar(120), primary key (orderid, rad));
create table faktura (id integer not null primary key, orderid integer, belopp numeric(14,2), moms numeric(14,2),
  forfallo date, betald date, ocr varchar(25));
commit;
set term ^;
execute block as
  declare i integer = 0;
  declare o integer = 0;
  declare r integer;
  declare orte varchar(200) = 'Stockholm Göteborg Malmö Uppsala Västerås Örebro Linköping Jönköping Umeå Luleå ';
  declare ord varchar(300) = 'skruv mutter bräda planka list kabel lampa kontakt rör koppling ventil färg lack pensel hink ';
begin
  while (i < 20000) do begin
    i = i + 1;
    insert into kund values (:i, 'Företag ' || :i || ' AB', 'Storgatan ' || mod(:i, 97) || ', plan ' || mod(:i, 7),
      lpad(mod(:i * 37, 99999), 6, '0'), substring(:orte from 1 + mod(:i, 10) * 10 for 10), '08-' || (100000 + :i),
      'info' || :i || '@foretag' || mod(:i, 300) || '.se', mod(:i * 13, 50000), dateadd(-mod(:i, 3000) day to current_timestamp));
  end
  i = 0;
  while (i < 5000) do begin
    i = i + 1;
    insert into artikel values (:i, trim(substring(:ord from 1 + mod(:i, 15) * 6 for 8)) || ' ' || :i, 'st',
      mod(:i * 7, 2000) + 0.95, mod(:i * 11, 700), 'Artikel ' || :i || ' för bygg och hem, ' ||
      substring(:ord from 1 + mod(:i * 3, 15) * 6 for 40) || ' kvalitet ' || mod(:i, 5));
  end
  i = 0;
  while (i < $rows) do begin
    o = o + 1;
    insert into orderhuvud values (:o, 1 + mod(:o * 7, 20000), dateadd(-mod(:o, 1500) day to current_date),
      substring('OLFBK' from 1 + mod(:o, 5) for 1), 'REF-' || :o, iif(mod(:o, 3) = 0, 'Leverans till ' ||
      substring(:orte from 1 + mod(:o, 10) * 10 for 10) || ', ring före', null));
    r = 0;
    while (r < 1 + mod(:o, 8)) do begin
      r = r + 1;
      i = i + 1;
      insert into orderrad values (:o, :r, 1 + mod(:i * 13, 5000), 1 + mod(:i, 40), mod(:i * 7, 2000) + 0.95,
        mod(:i, 4) * 2.5, 'Rad ' || :r || ': ' || substring(:ord from 1 + mod(:i, 15) * 6 for 24));
    end
    insert into faktura values (:o, :o, mod(:o * 97, 100000) + 0.5, mod(:o * 97, 100000) * 0.25,
      dateadd(30 day to current_date), iif(mod(:o, 4) = 0, null, current_date), lpad(:o * 7, 20, '0'));
  end
end^
set term ;^
commit;
SQL
then
  echo "corpus: the database server did not accept the work" >&2
  makeStandIn
  exit 0
fi
echo "corpus: backing the database up through the service manager"
backup="$P/data/Orvella_backup.gbk"
if gbak -b -se "localhost/$port:service_mgr" "${auth[@]}" "$P/data/orvella.fdb" "$backup" && [ -s "$backup" ]; then
  mv "$backup" "$dir/Orvella_backup.gbk"
else
  echo "corpus: the backup failed" >&2
  makeStandIn
fi
ls -l "$dir"
