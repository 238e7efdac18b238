# Sourced by the release tests.

# copy_sources SOURCE DEST: the working tree in SOURCE as it would be
# committed (tracked and new files) is copied to DEST.
copy_sources() {
  mkdir -p "$2"
  (cd "$1" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$2"
}

# make_test_certificates DIR makes, in DIR, a
# throw-away certificate authority and two certificates it issued, each in a
# PKCS#12 file locked with the password in DIR/password:
#   DIR/ca.pem          the authority's certificate, to verify signatures with
#   DIR/codesign.p12    a certificate made for code signing
#   DIR/server.p12      a certificate made for web servers only
# Nothing of it is kept: the tests make it anew in their temporary folders.
make_test_certificates() {
  local dir="$1"
  mkdir -p "$dir"
  cat >"$dir/extensions.cnf" <<'CNF'
[codesign]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
CNF
  # A password of words, blanks and umlauts, as people choose them.
  printf 'Testschlüssel %s Wegwerf-CA\n' "$RANDOM$RANDOM" >"$dir/password"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 2 \
    -subj "/CN=Calorix Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  local kind
  for kind in codesign server; do
    openssl req -newkey rsa:2048 -nodes -keyout "$dir/$kind.key" -out "$dir/$kind.csr" \
      -subj "/CN=Calorix Test $kind" 2>/dev/null
    openssl x509 -req -in "$dir/$kind.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
      -CAcreateserial -days 2 -extfile "$dir/extensions.cnf" -extensions "$kind" \
      -out "$dir/$kind.pem" 2>/dev/null
    openssl pkcs12 -export -in "$dir/$kind.pem" -inkey "$dir/$kind.key" -certfile "$dir/ca.pem" \
      -passout "file:$dir/password" -out "$dir/$kind.p12"
  done
}
