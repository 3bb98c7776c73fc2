#!/bin/sh
# Regenerates the test TLS material in this folder: a private CA, a server certificate it signed
# for the loopback names, and an unrelated self-signed certificate that nothing trusts.
# The results are checked in, so tests never need openssl.
set -eu
cd "$(dirname "$0")"
days=18262 # about 50 years
names="DNS:localhost,DNS:halvio.localhost,DNS:*.halvio.localhost,IP:127.0.0.1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days "$days" \
    -subj "/CN=Halvio Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$scratch/ca-key.pem" -out ca.pem

openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
    -keyout server-key.pem -out "$scratch/server.csr"
openssl x509 -req -in "$scratch/server.csr" -CA ca.pem -CAkey "$scratch/ca-key.pem" -CAcreateserial \
    -CAserial "$scratch/ca.srl" -days "$days" -out server.pem -extfile /dev/stdin <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$names
EXT

# Same names, but signed by nobody the tests trust.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days "$days" -subj "/CN=localhost" \
    -addext "subjectAltName=$names" -addext "extendedKeyUsage=serverAuth" \
    -keyout untrusted-key.pem -out untrusted.pem
