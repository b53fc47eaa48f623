#!/usr/bin/env bash
# make-signed-updater.sh OUTDIR PROGRAM.exe
# A throw-away code-signing chain (a root and a signer whose common name is
# "Orvane Audio"), PROGRAM signed with it as signed.exe, and tampered.exe: the same file
# with one byte of its first section changed; other-issuer.exe, signed by a certificate of
# the same name "Orvane Audio" from a second root (other-root.der, trusted by the test
# too) with a key of its own; signer.sha256 holds the SHA-256 of the
# signer's SubjectPublicKeyInfo, the key the test pins. openssl and osslsigncode come with
# scripts/setup.sh; without them this fixture fails, and with it the signature tests.
set -euo pipefail
out=$1
program=$2
rm -rf -- "$out"
if ! command -v openssl >/dev/null || ! command -v osslsigncode >/dev/null; then
    echo "make-signed-updater.sh: openssl or osslsigncode missing (scripts/setup.sh installs them)"
    exit 1
fi
mkdir -p -- "$out"
cd -- "$out"
cat >chain.cnf <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Orvane Test Root
[root]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
[signer]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
CNF
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 7 \
    -config chain.cnf -extensions root 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
    -subj "/CN=Orvane Audio" 2>/dev/null
openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial \
    -out signer.pem -days 7 -extfile chain.cnf -extensions signer 2>/dev/null
openssl x509 -in root.pem -outform der -out root.der
openssl x509 -in signer.pem -noout -pubkey | openssl pkey -pubin -outform der |
    openssl dgst -sha256 -r | cut -d' ' -f1 >signer.sha256
osslsigncode sign -certs signer.pem -key signer.key -n OrvaneUpdater -in "$program" \
    -out signed.exe >/dev/null
# The same name from another issuer, with another key.
sed 's/Orvane Test Root/Orvane Other Root/' chain.cnf >other.cnf
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-root.key -out other-root.pem -days 7 \
    -config other.cnf -extensions root 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout other-signer.key -out other-signer.csr \
    -subj "/CN=Orvane Audio" 2>/dev/null
openssl x509 -req -in other-signer.csr -CA other-root.pem -CAkey other-root.key \
    -CAcreateserial -out other-signer.pem -days 7 -extfile chain.cnf -extensions signer 2>/dev/null
openssl x509 -in other-root.pem -outform der -out other-root.der
osslsigncode sign -certs other-signer.pem -key other-signer.key -n OrvaneUpdater -in "$program" \
    -out other-issuer.exe >/dev/null
python3 - <<'PY'
data = bytearray(open("signed.exe", "rb").read())
data[0x400] ^= 0xFF  # inside the first section, so inside the signed hash
open("tampered.exe", "wb").write(bytes(data))
PY
echo "make-signed-updater.sh: signed.exe, tampered.exe and other-issuer.exe in $out"
