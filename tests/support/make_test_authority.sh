#!/bin/sh
# Throw-away certificate authorities and server certificates for loopback
# HTTPS tests, made fresh in the folder given:
#   ca.pem                   the trusted authority
#   server.pem, server.key   127.0.0.1 and localhost, signed by ca.pem
#   wronghost.pem/.key       signed by ca.pem for another host name only
#   other-ca.pem             an authority nobody trusts
#   stranger.pem/.key        127.0.0.1, signed by other-ca.pem
set -eu
out=$1
mkdir -p "$out"
cd "$out"
# Wine's certificate check takes an ECDSA signature's two numbers at their
# encoded length, so a number with a leading zero byte (about one signature in
# 128) fails there as an invalid signature: such a certificate is made again.
full_signature() {  # certificate.pem
  offset=$(openssl asn1parse -in "$1" | tail -n 1 | cut -d: -f1 | tr -d ' ')
  openssl asn1parse -in "$1" -strparse "$offset" |
    awk -F: '/INTEGER/ { count++; if (length($NF) != 64) bad = 1 } END { exit bad || count != 2 }'
}
# signed <certificate.pem> <command...>: runs the command that writes the
# certificate until its signature is whole (eight tries).
signed() {
  certificate=$1
  shift
  for attempt in 1 2 3 4 5 6 7 8; do
    "$@" >/dev/null 2>&1
    full_signature "$certificate" && return 0
  done
  return 1
}
authority() {
  signed "$1.pem" openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=$1" -keyout "$1.key" -out "$1.pem"
}
leaf() {  # name authority subject-alt-names
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$1" \
    -keyout "$1.key" -out "$1.csr" >/dev/null 2>&1
  printf 'subjectAltName=%s\n' "$3" > "$1.ext"
  signed "$1.pem" openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.pem"
}
authority ca
authority other-ca
leaf server ca "IP:127.0.0.1,DNS:localhost"
leaf wronghost ca "DNS:wrong.invalid"
leaf stranger other-ca "IP:127.0.0.1,DNS:localhost"
