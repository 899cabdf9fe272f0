#!/usr/bin/env bash
# Makes the fuzz targets' seed corpora in fuzz/seeds/: valid files made by the sample maker and
# the exporters, and a few hand-made damaged ones. Run after a change to a file format; the
# seeds are kept in the repository.
set -euo pipefail
cd "$(dirname "$(realpath "$0")")/.."
build=${1:-build/test}
cli="$build/tervik-cli"
sample="$build/tervik-sample"
seeds=fuzz/seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$seeds"
mkdir -p "$seeds"/{image,history,csv_import,json_import,names,bps,ips,ebp,encounters,encounter_files,placements,cli_args}

"$sample" "$work/s.smc"

# Table files: exports of a few small tables and of the encounter data, and damaged ones.
for table in stores psi condiments telephone battle_members encounter_groups; do
  "$cli" export "$work/s.smc" --table "$table" --format csv --output "$seeds/csv_import/$table.csv"
  "$cli" export "$work/s.smc" --table "$table" --format json --output "$seeds/json_import/$table.json"
done
printf 'number,hp,name\r\n1,abc,"Insane\r\nCultist"\r\n2,70000,\r\n' > "$seeds/csv_import/damaged.csv"
printf '\xEF\xBB\xBFnumber;cost\n88;12\n' > "$seeds/csv_import/semicolons.csv"
printf '{"format": "tervik-tables", "version": 1, "tables": {"enemies": [{"number": 1, "hp": "x"}], "nothing": []}}' \
  > "$seeds/json_import/damaged.json"
printf '{"tables": {"battle_members": [{"group": 1, "members": [{"count": 2, "enemy": 7}]}], "encounter_groups": [{"number": 3, "chance": 50, "list_a": [{"weight": 8, "battle_group": 2}]}]}}' \
  > "$seeds/json_import/encounters.json"

# A history of an import, an undo and a redo on the sample image.
cp "$work/s.smc" "$work/h.smc"
printf 'number,cost\n88,12\n89,13\n' > "$work/prices.csv"
"$cli" import "$work/h.smc" "$work/prices.csv" --table items >/dev/null
"$cli" import "$work/h.smc" "$seeds/json_import/encounters.json" >/dev/null
"$cli" undo "$work/h.smc" >/dev/null
"$cli" redo "$work/h.smc" >/dev/null
cp "$work/h.smc.tervik-history" "$seeds/history/steps"
head -c 200 "$work/h.smc.tervik-history" > "$seeds/history/cut-short"

# Patches against the sample: an IPS and an .ebp (their bytes after the magic the targets add,
# after the first byte that chooses how the BPS and IPS targets read the rest: 0 as they come, 1
# as actions or records to build a patch from), and a BPS made against the targets' own base.
cp "$work/s.smc" "$work/p.smc"
"$cli" import "$work/p.smc" "$work/prices.csv" --table items --no-history >/dev/null
"$cli" patch create "$work/p.smc" --clean "$work/s.smc" --output "$work/p.ips" >/dev/null
{ printf '\x00'; tail -c +6 "$work/p.ips"; } > "$seeds/ips/prices"
printf '\x00\x01\x00\x00\x00\x03ABC\x00\x00\x00\x00\x05\x00\x00\x10\x00\x00\x01\x00\x07EOF' > "$seeds/ips/rle-and-past-the-end"
printf '\x03\x00\x10\x00\x03ABCD\x02\xff\xf0\x00\x20\x07\x01\x05\x00\x02\x04XYZ\x00\x80' > "$seeds/ips/built"
printf '{"patcher": "EBPatcher", "title": "Tougher Cultist", "author": "a tester", "description": "Cultists have 120 HP."}' \
  > "$seeds/ebp/metadata.json"
printf '{"title": 7, "author": ["x"]' > "$seeds/ebp/damaged.json"
python3 - "$seeds/bps" <<'PY'
import sys, zlib
base = bytearray()
x = 2463534242
for _ in range(64 * 1024):
    x ^= (x << 13) & 0xFFFFFFFF
    x ^= x >> 17
    x ^= (x << 5) & 0xFFFFFFFF
    base.append(x & 0xFF)
target = bytearray(base)
target[100:104] = b"TERV"
target += b"grown"
def number(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n == 0:
            out.append(0x80 | b)
            return out
        out.append(b)
        n -= 1
def action(kind, length):
    return number((length - 1) << 2 | kind)
body = bytearray(b"BPS1") + number(len(base)) + number(len(target)) + number(0)
body += action(0, 100)              # source read
body += action(1, 4) + b"TERV"      # target read
body += action(0, len(base) - 104)  # source read of the rest
body += action(1, 5) + b"grown"
body += zlib.crc32(base).to_bytes(4, "little") + zlib.crc32(target).to_bytes(4, "little")
body += zlib.crc32(body).to_bytes(4, "little")
open(sys.argv[1] + "/grown", "wb").write(b"\x00" + body[4:])
open(sys.argv[1] + "/cut-short", "wb").write(b"\x00" + body[4:20])
# Actions to build from: a source read, a target read, copies near and far, a run.
open(sys.argv[1] + "/built", "wb").write(bytes([0x05, 0x0C, 0x01, 0x02, 0x03, 0x04, 0x0E, 0x06,
                                                0x13, 0x00, 0x0F, 0x00, 0xFC, 0x10, 0x02, 0x09]))
PY

# The encounter data of the sample: the member lists, the encounter groups, the battle group
# records and the encounter-group addresses, as both encounter targets lay their input out after
# its first byte (even: raw bytes; odd: lists to build).
game() { dd if="$work/s.smc" bs=1 skip=$((512 + $1)) count=$2 status=none; }
{ printf '\x00'; game $((0x10D52D)) 2695; game $((0x10BBAC)) 2657; game $((0x10C60D)) 3872
  game $((0x10B880)) 812; } > "$seeds/encounters/sample"
head -c 3001 "$seeds/encounters/sample" > "$seeds/encounters/lists-only"
printf '\x01\x02\x03\x07\x01\x08\x01\x02\x00\x04\x40\x00\x19\x00\x01\x10\x02\x03\x20\x05\x04\x06\x00\x30' \
  > "$seeds/encounters/as-lists"
mkdir -p "$seeds/encounter_files"
cp "$seeds/encounters/"* "$seeds/encounter_files/"

# The placements: the sample as it is (no input), offsets into the lists' area and one outside
# it with NPC types and list bytes, and a list whose count runs past what it owns.
: > "$seeds/placements/sample"
printf '\x03\x05\x00\x00\x00\x06\x00\x0a\x00\x07\x00\x00\x90\x02\x0b\x00\x02\x0c\x00\x03\x01\x00\x0b\x00\x05\x06\x02\x00\x30\x06\x01\x02\x03\x04' \
  > "$seeds/placements/offsets"
printf '\x01\x09\x00\x00\x70\x00' > "$seeds/placements/runs-past"

# Names: a field of game text, and typed texts.
dd if="$work/s.smc" bs=1 skip=$((512 + 1415144 + 1)) count=25 status=none > "$seeds/names/enemy-name"
printf 'Insane Cultist' > "$seeds/names/typed"
printf 'Ness[0F]&\xc3\xa9' > "$seeds/names/escapes"

# Image headers: for each size class, the sample's bytes where the identification reads, from
# memory (a first byte below 0xF0) and through files (0xF0 and more).
for size in 0 2 3 5 6 8; do
  for mode in 0 F; do
    { printf "\\x$mode$size"; dd if="$work/s.smc" bs=1 count=64 status=none
      dd if="$work/s.smc" bs=1 skip=$((0xFFC0)) count=64 status=none
      dd if="$work/s.smc" bs=1 skip=$((0x101C0)) count=64 status=none; } > "$seeds/image/size-$size-$mode"
  done
done

# Command lines ("@" is the image).
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%b' "$line" > "$seeds/cli_args/$n"
done <<'LINES'
info\n@
info\n@\n--json
diff\n@\n@
export\n@\n--table\nstores\n--format\ncsv
export\n@\n--output\nall.json
history\n@
undo\n@
fix-checksum\n@
encounters\n@\n--enemy\n8\n--json
map\n@\n--output\nm.png\n--enemy\n8
tables\n--roff
patch\ninfo\n@
import\n@\nmissing.csv\n--dry-run
--help
LINES
echo "Seeds written to $seeds"
