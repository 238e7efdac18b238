#!/usr/bin/env bash
# Signed releases, with a throw-away certificate authority made here:
# - make sign signs the four programs so that they verify against the
#   authority, names the program and its web address, and leaves the
#   unsigned release as make dist does; removing a signature gives back the
#   unsigned file bit for bit; one changed byte fails verification;
# - make attach in a second, clean copy elsewhere turns its own build and
#   the detached signatures into the same signed files and zip, bit for bit,
#   and refuses signatures whose sums do not match;
# - a wrong password, a missing certificate or password file and a
#   certificate not made for code signing each fail with a clear message
#   and leave nothing signed, not even an older set;
# - the password is on no command line and in no output.
# Usage: signing_test.sh <source root>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
src="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}" >/dev/null 2>&1; then echo "ok:   $1"; else echo "FAIL: $1"; status=1; fi
}
contains() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
absent() { [[ ! -e "$1" ]]; }

export SOURCE_DATE_EPOCH="$(git -C "$src" log -1 --format=%ct)"
keys="$work/keys"
make_test_certificates "$keys"
password="$(head -n 1 "$keys/password")"
printf 'Falsches Passwort\n' >"$keys/wrong-password"

# Every command line of osslsigncode and openssl, as the process list shows
# it, is recorded on its way to the real program.
shims="$work/shims"
mkdir -p "$shims"
for tool in osslsigncode openssl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexec "%s" "$@"\n' \
    "$tool" "$work/command-lines" "$(command -v "$tool")" >"$shims/$tool"
  chmod +x "$shims/$tool"
done

first="$work/a"
second="$work/another place/calorix"
copy_sources "$src" "$first"
copy_sources "$src" "$second"
programs=(calorix3.exe vorlak1.exe vorlak2.exe vorlakv.exe)
released=("${programs[@]}" LIESMICH.txt calorix3.zip SHA256SUMS)

sign() {  # sign COPY LOG [VARIABLE=VALUE...]: make sign in COPY with the test's certificate
  (cd "$1" && env PATH="$shims:$PATH" CALORIX_SIGN_PKCS12="$keys/codesign.p12" \
    CALORIX_SIGN_PASSWORD_FILE="$keys/password" "${@:3}" make sign >"$2" 2>&1)
}

echo "Signing the release in $first"
if ! sign "$first" "$work/sign.log"; then
  tail -30 "$work/sign.log"
  exit 1
fi
for file in "${released[@]}"; do check "signed/$file written" test -s "$first/dist/signed/$file"; done
for exe in "${programs[@]}"; do
  check "signatures/$exe.sig written" test -s "$first/dist/signatures/$exe.sig"
  check "$exe signed verifies against the test authority" \
    osslsigncode verify -CAfile "$keys/ca.pem" -in "$first/dist/signed/$exe"
  osslsigncode verify -CAfile "$keys/ca.pem" -in "$first/dist/signed/$exe" >"$work/verify.txt" 2>&1 || true
  check "$exe: signed with SHA-256" contains "$work/verify.txt" "Message digest algorithm  : SHA256"
  check "$exe: names the program" contains "$work/verify.txt" "Text description: Quintarel-Calorix III"
  check "$exe: names its web address" \
    contains "$work/verify.txt" "URL description: https://www.quintarel.example/"
  check "$exe: the unsigned release is left unsigned" \
    lacks <(osslsigncode verify -in "$first/dist/$exe" 2>&1) "Signature verification: ok"
  rm -f "$work/removed.exe"
  osslsigncode remove-signature -in "$first/dist/signed/$exe" -out "$work/removed.exe" >/dev/null
  check "$exe: without its signature, the unsigned file bit for bit" \
    cmp "$work/removed.exe" "$first/dist/$exe"
done
check "SHA256SUMS holds the signed files" \
  bash -c "cd '$first/dist/signed' && sha256sum --quiet --strict -c SHA256SUMS"
check "the zip holds the signed files" python3 - "$first/dist/signed" <<'PYTHON'
import sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(f"{folder}/calorix3.zip") as archive:
    sys.exit(0 if all(archive.read(n) == open(f"{folder}/{n}", "rb").read()
                      for n in ("calorix3.exe", "vorlak1.exe", "vorlak2.exe", "vorlakv.exe")) else 1)
PYTHON

cp "$first/dist/signed/vorlak1.exe" "$work/changed.exe"
printf '\x90' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
check "one changed byte fails verification" \
  bash -c "! osslsigncode verify -CAfile '$keys/ca.pem' -in '$work/changed.exe'"

check "the password is in no output of the signing run" lacks "$work/sign.log" "$password"
check "the password is on no command line" lacks "$work/command-lines" "$password"
check "osslsigncode read the password from its file" contains "$work/command-lines" "-readpass"

echo "Attaching the signatures to a clean build in $second"
cp -r "$first/dist/signatures" "$work/signatures"
if (cd "$second" && make attach SIGNATURES="$work/signatures" >"$work/attach.log" 2>&1); then
  for file in "${released[@]}"; do
    check "attached: $file the same bits as signed" \
      cmp "$second/dist/signed/$file" "$first/dist/signed/$file"
  done
  check "attach checked the sums it was given" contains "$work/attach.log" "match"
else
  tail -30 "$work/attach.log"
  echo "FAIL: make attach"
  status=1
fi
sed -i 's/^[0-9a-f]\{8\}/00000000/' "$work/signatures/SHA256SUMS"
check "attach refuses files that differ from the sums given" \
  bash -c "! (cd '$second' && make attach SIGNATURES='$work/signatures' >'$work/attach-bad.log' 2>&1)"
check "... and leaves nothing signed" absent "$second/dist/signed"

# Each failure leaves nothing signed, not even the set of an earlier run.
failing() {  # failing DESCRIPTION EXPECTED-MESSAGE VARIABLE=VALUE...
  mkdir -p "$first/dist/signed" "$first/dist/signatures"
  if sign "$first" "$work/failed.log" "${@:3}"; then
    echo "FAIL: $1: make sign succeeded"
    status=1
    return
  fi
  check "$1: says \"$2\"" contains "$work/failed.log" "$2"
  check "$1: leaves no signed files" absent "$first/dist/signed"
  check "$1: leaves no signatures" absent "$first/dist/signatures"
  check "$1: shows no password" lacks "$work/failed.log" "$password"
  check "$1: shows no wrong password" lacks "$work/failed.log" "Falsches Passwort"
}
failing "a wrong password" "wrong password for the certificate file $keys/codesign.p12" \
  CALORIX_SIGN_PASSWORD_FILE="$keys/wrong-password"
failing "a missing certificate" "the certificate file (CALORIX_SIGN_PKCS12) $keys/none.p12 does not exist" \
  CALORIX_SIGN_PKCS12="$keys/none.p12"
failing "a missing password file" \
  "the password file (CALORIX_SIGN_PASSWORD_FILE) $keys/none does not exist" \
  CALORIX_SIGN_PASSWORD_FILE="$keys/none"
failing "a certificate not made for code signing" "is not made for code signing" \
  CALORIX_SIGN_PKCS12="$keys/server.p12"
failing "a file that is no PKCS#12 file" "is not a PKCS#12 file that can be read" \
  CALORIX_SIGN_PKCS12="$keys/ca.pem"
failing "no certificate named" "CALORIX_SIGN_PKCS12 is not set" CALORIX_SIGN_PKCS12=
check "the password is on no command line of the failing runs" \
  lacks "$work/command-lines" "$password"

exit $status
