#!/usr/bin/env bash
# Writes the drawings that ask a PNG for more than it draws in proportion, into DIR:
#   png_bounds_gen.sh DIR [NAME...]   (all of them when no NAME is given)
# minsert      one MINSERT of 1000 x 1000 copies of a one-line block (192 bytes)
# minsert30    30 of those inserts
# minsert1000  1000 of them (seen through a small window, a billion copies to pass over)
# empty100     100 MINSERTs of 1000 x 1000 copies of an empty block
# lwpoly1m     an LWPOLYLINE of 1M vertices
# poly1m       a POLYLINE of 1M VERTEX entities
# cross30k     a closed polyline of 30,000 vertices whose chords cross
# lines20k     20,000 crossing lines of one colour
# lines3m      3M lines of one colour
# depth17      a circle inside 17 nested inserts
# bigtext      a text of height 1e7 inside a block, with a line beside it
set -euo pipefail
dir=$1
shift
names=${*:-minsert minsert30 minsert1000 empty100 lwpoly1m poly1m cross30k lines20k lines3m depth17 bigtext}
mkdir -p "$dir"
block() {  # NAME, then its entities
  printf '0\nBLOCK\n8\n0\n2\n%s\n70\n0\n10\n0\n20\n0\n%s0\nENDBLK\n8\n0\n' "$1" "${2:-}"
}
minsert() {  # BLOCK
  printf '0\nINSERT\n8\n0\n2\n%s\n10\n0\n20\n0\n70\n1000\n71\n1000\n44\n2\n45\n2\n' "$1"
}
for n in $names; do
  f=$dir/$n.dxf
  case $n in
  minsert)
    { printf '0\nSECTION\n2\nBLOCKS\n'
      block B "$(printf '0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n')
"
      printf '0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'; minsert B; printf '0\nENDSEC\n0\nEOF\n'
    } >"$f" ;;
  minsert30)
    { printf '0\nSECTION\n2\nBLOCKS\n'
      block B "$(printf '0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n')
"
      printf '0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
      for i in $(seq 30); do minsert B; done; printf '0\nENDSEC\n0\nEOF\n'
    } >"$f" ;;
  minsert1000)
    { printf '0\nSECTION\n2\nBLOCKS\n'
      block B "$(printf '0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n')
"
      printf '0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
      for i in $(seq 1000); do minsert B; done; printf '0\nENDSEC\n0\nEOF\n'
    } >"$f" ;;
  empty100)
    { printf '0\nSECTION\n2\nBLOCKS\n'; block E; printf '0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
      printf '0\nLINE\n8\n0\n10\n0\n20\n0\n11\n2000\n21\n2000\n'
      for i in $(seq 100); do minsert E; done; printf '0\nENDSEC\n0\nEOF\n'
    } >"$f" ;;
  lwpoly1m)
    awk 'BEGIN { printf "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n1000000\n70\n0\n";
      for (i = 0; i < 1000000; i++) printf "10\n%d\n20\n%d\n", i % 1000, int(i / 1000) + (i % 2);
      printf "0\nENDSEC\n0\nEOF\n" }' >"$f" ;;
  poly1m)
    awk 'BEGIN { printf "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
      for (i = 0; i < 1000000; i++)
        printf "0\nVERTEX\n8\n0\n10\n%d\n20\n%d\n", i % 1000, int(i / 1000) + (i % 2);
      printf "0\nSEQEND\n8\n0\n0\nENDSEC\n0\nEOF\n" }' >"$f" ;;
  cross30k)  # vertex i at angle i * 7919 / 30000 turns: every chord crosses hundreds
    awk 'BEGIN { n = 30000; printf "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n%d\n70\n1\n", n;
      for (i = 0; i < n; i++) { a = 6.283185307 * ((i * 7919) % n) / n;
        printf "10\n%.4f\n20\n%.4f\n", 1000 * cos(a), 1000 * sin(a) }
      printf "0\nENDSEC\n0\nEOF\n" }' >"$f" ;;
  lines20k)
    awk 'BEGIN { srand(1); printf "0\nSECTION\n2\nENTITIES\n";
      for (i = 0; i < 20000; i++)
        printf "0\nLINE\n8\n0\n10\n%.3f\n20\n0\n11\n%.3f\n21\n1000\n", rand() * 1000, rand() * 1000;
      printf "0\nENDSEC\n0\nEOF\n" }' >"$f" ;;
  lines3m)
    awk 'BEGIN { printf "0\nSECTION\n2\nENTITIES\n";
      for (i = 0; i < 3000000; i++) { x = i % 2000; y = int(i / 2000);
        printf "0\nLINE\n8\n0\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", x, y, x + 1, y + 1 }
      printf "0\nENDSEC\n0\nEOF\n" }' >"$f" ;;
  depth17)
    { printf '0\nSECTION\n2\nBLOCKS\n'
      block D0 "$(printf '0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1\n')
"
      for i in $(seq 16); do
        block "D$i" "$(printf '0\nINSERT\n8\n0\n2\nD%d\n10\n0\n20\n0\n' $((i - 1)))
"
      done
      printf '0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nD16\n10\n0\n20\n0\n'
      printf '0\nLINE\n8\n0\n10\n-2\n20\n-2\n11\n2\n21\n2\n0\nENDSEC\n0\nEOF\n'
    } >"$f" ;;
  bigtext)
    { printf '0\nSECTION\n2\nBLOCKS\n'
      block T "$(printf '0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n10000000\n1\nHUGE\n')
"
      printf '0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nT\n10\n0\n20\n0\n'
      printf '0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n'
    } >"$f" ;;
  *) echo "png_bounds_gen.sh: no drawing $n" >&2; exit 2 ;;
  esac
done
