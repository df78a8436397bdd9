#!/usr/bin/env bash
# Makes a throwaway root and a code-signing certificate under it, for the
# release test's signed build: DIR/ca.pem (the root), DIR/signer.pem and
# DIR/signer.key (RSA, encrypted with PASS: RSA signatures are the same
# bytes every time, so the signed build stays reproducible).
#
#   make_signer.sh DIR PASS
set -euo pipefail
dir=$1 pass=$2
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -sha256 \
  -subj "/O=Pluvex2 release test/CN=Pluvex2 throwaway root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -newkey rsa:2048 -keyout signer.key -passout "pass:$pass" -out signer.csr -sha256 \
  -subj "/O=Zorvi/CN=Pluvex2 throwaway signer" 2>/dev/null
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -set_serial 2 -days 3650 -sha256 \
  -extfile signer.ext -out signer.pem 2>/dev/null
rm -f ca.key signer.csr signer.ext
