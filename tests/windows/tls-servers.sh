#!/usr/bin/env bash
# tls-servers.sh start DIR | stop DIR
# start: a throw-away TLS test root (DIR/root.der, which the update test trusts in its own
# prefix only) and four HTTPS servers on 127.0.0.1, each serving DIR/www: "good" (a
# certificate for localhost from that root), "expired" (the same, expired), "wrong-host"
# (for other.example) and "untrusted" (self-signed). DIR/servers.txt lists "name port pid".
# stop: ends exactly the servers listed there. openssl comes with scripts/setup.sh.
set -euo pipefail
action=$1
dir=$2
if [ "$action" = stop ]; then
    [ -f "$dir/servers.txt" ] || exit 0
    while read -r name port pid; do
        kill "$pid" 2>/dev/null || true
    done <"$dir/servers.txt"
    rm -f -- "$dir/servers.txt"
    exit 0
fi
command -v openssl >/dev/null || { echo "tls-servers.sh: openssl missing (scripts/setup.sh)"; exit 1; }
[ ! -f "$dir/servers.txt" ] || bash "$0" stop "$dir"
rm -rf -- "$dir"
mkdir -p -- "$dir/www" "$dir/ca/new"
cd -- "$dir"
cat >tls.cnf <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = Orvane Test TLS Root
[root]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
[server_localhost]
basicConstraints = critical, CA:false
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
[server_other]
basicConstraints = critical, CA:false
extendedKeyUsage = serverAuth
subjectAltName = DNS:other.example
[ca]
default_ca = test_ca
[test_ca]
dir = ca
database = ca/index.txt
new_certs_dir = ca/new
serial = ca/serial
default_md = sha256
policy = any
copy_extensions = none
[any]
commonName = supplied
CNF
: >ca/index.txt
echo 1000 >ca/serial
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 7 \
    -config tls.cnf -extensions root 2>/dev/null
openssl x509 -in root.pem -outform der -out root.der
issue() { # name common-name extensions [ca dates]
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2" 2>/dev/null
    if [ $# -gt 3 ]; then
        openssl ca -batch -config tls.cnf -cert root.pem -keyfile root.key -in "$1.csr" \
            -out "$1.pem" -extfile tls.cnf -extensions "$3" -startdate "$4" -enddate "$5" \
            2>/dev/null
    else
        openssl x509 -req -in "$1.csr" -CA root.pem -CAkey root.key -CAcreateserial \
            -out "$1.pem" -days 7 -extfile tls.cnf -extensions "$3" 2>/dev/null
    fi
}
issue good localhost server_localhost
issue expired localhost server_localhost 20250101000000Z 20250201000000Z
issue wrong-host other.example server_other
openssl req -x509 -newkey rsa:2048 -nodes -keyout untrusted.key -out untrusted.pem -days 7 \
    -subj "/CN=localhost" -addext "subjectAltName = DNS:localhost" 2>/dev/null
printf '%s' '{"plugins": {"OrvaneVertexa": {"version": "1.2.0", "build": 20270110, "url": "u"}}}' \
    >www/version_manifest.json
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
: >servers.txt
for name in good expired wrong-host untrusted; do
    port=$(free_port)
    (cd www && exec setsid openssl s_server -accept "127.0.0.1:$port" -cert "../$name.pem" \
        -key "../$name.key" -WWW -quiet </dev/null >/dev/null 2>&1) &
    echo "$name $port $!" >>servers.txt
done
# Each answers before the test begins.
for _ in $(seq 100); do
    ready=1
    while read -r name port pid; do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || ready=0
    done <servers.txt
    [ "$ready" -eq 0 ] || break
    sleep 0.05
done
echo "tls-servers.sh: $(wc -l <servers.txt) servers in $dir"
