#!/usr/bin/env bash
# make-signed-updater.sh OUTDIR PROGRAM.exe
# A throw-away code-signing chain (a root and a signer whose common name is
# "Orvane Audio"), PROGRAM signed with it as signed.exe, and tampered.exe: the same file
# with one byte of its first section changed; other-issuer.exe, signed by a certificate of
# the same name "Orvane Audio" from a second root (other-root.der, trusted by the test
# too) with a key of its own; nul-name.exe, signed with the pinned key by a certificate of
# the test root whose name is "Orvane Audio", a NUL and "x"; signer.sha256 holds the SHA-256 of the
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
# The NUL cannot be written on a command line: the certificate is made for
# "Orvane AudioXx", the X turned into a NUL and the changed body signed again by the root.
openssl req -new -key signer.key -out nul.csr -subj "/CN=Orvane AudioXx" 2>/dev/null
openssl x509 -req -in nul.csr -CA root.pem -CAkey root.key -CAcreateserial -outform der \
    -out nul-draft.der -days 7 -extfile chain.cnf -extensions signer 2>/dev/null
python3 - <<'PY'
import subprocess
cert = bytearray(open("nul-draft.der", "rb").read())
assert cert.count(b"Orvane AudioXx") == 1
cert = bytearray(bytes(cert).replace(b"Orvane AudioXx", b"Orvane Audio\x00x"))
# SEQUENCE { TBSCertificate, algorithm, BIT STRING { 0, 256-byte RSA signature } }
assert cert[0] == 0x30 and cert[1] == 0x82 and cert[4] == 0x30 and cert[5] == 0x82
open("nul-tbs.der", "wb").write(bytes(cert[4:8 + (cert[6] << 8 | cert[7])]))
signature = subprocess.run(["openssl", "dgst", "-sha256", "-sign", "root.key", "nul-tbs.der"],
                           check=True, capture_output=True).stdout
assert len(signature) == 256
cert[-256:] = signature
open("nul.der", "wb").write(bytes(cert))
PY
openssl x509 -inform der -in nul.der -out nul.pem
osslsigncode sign -certs nul.pem -key signer.key -n OrvaneUpdater -in "$program" \
    -out nul-name.exe >/dev/null
python3 - <<'PY'
data = bytearray(open("signed.exe", "rb").read())
data[0x400] ^= 0xFF  # inside the first section, so inside the signed hash
open("tampered.exe", "wb").write(bytes(data))
PY
echo "make-signed-updater.sh: signed.exe, tampered.exe, other-issuer.exe and nul-name.exe in $out"
