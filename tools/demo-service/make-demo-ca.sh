#!/bin/sh
# Makes the development CA and a server certificate it signed for the service domain and every
# business host under it. Run by the build into the build tree; the CA's key is thrown away.
# Usage: make-demo-ca.sh OUTPUT-FOLDER SERVICE-DOMAIN
set -eu
out=$1
domain=$2
openssl=${OPENSSL:-openssl}
days=3650
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

"$openssl" req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days "$days" \
    -subj "/CN=Halvio Development CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$scratch/ca-key.pem" -out "$scratch/ca.pem"

"$openssl" req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=$domain" \
    -keyout "$scratch/server-key.pem" -out "$scratch/server.csr"
cat >"$scratch/server.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:$domain,DNS:*.$domain,DNS:localhost,IP:127.0.0.1
EXT
"$openssl" x509 -req -in "$scratch/server.csr" -CA "$scratch/ca.pem" -CAkey "$scratch/ca-key.pem" \
    -CAcreateserial -CAserial "$scratch/ca.srl" -days "$days" -out "$scratch/server.pem" \
    -extfile "$scratch/server.ext"

# Moved in last, so an interrupted run leaves no half-made set behind.
mv "$scratch/server-key.pem" "$scratch/server.pem" "$out/"
mv "$scratch/ca.pem" "$out/"
