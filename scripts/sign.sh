#!/usr/bin/env bash
# Builds the release as scripts/dist.sh does and signs its programs with the
# maintainer's code-signing certificate (Authenticode, SHA-256):
#   dist/             the unsigned release, as make dist leaves it
#   dist/signed/      the five programs signed, their zip and SHA256SUMS
#   dist/signatures/  the detached signatures (<program>.sig) and the
#                     SHA256SUMS of the signed files: what anyone needs to
#                     turn a rebuild of the same commit into the signed
#                     files (scripts/attach.sh)
#
# The certificate, from the environment:
#   CALORIX_SIGN_PKCS12         a PKCS#12 file with the certificate and its key
#   CALORIX_SIGN_PASSWORD_FILE  a file whose first line is its password
#   CALORIX_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamp server
#
# The password is only ever read from its file: it is on no command line
# (which the process list shows) and in no output. On any error nothing
# signed is left, neither a half-signed set nor an older one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Paths given relative to where the script was started, before it moves.
certificate="${CALORIX_SIGN_PKCS12:+$(realpath -m -- "$CALORIX_SIGN_PKCS12")}"
password_file="${CALORIX_SIGN_PASSWORD_FILE:+$(realpath -m -- "$CALORIX_SIGN_PASSWORD_FILE")}"
cd "$root"
source scripts/release-lib.sh
source scripts/signing-lib.sh

# Whatever happens below, no signed files of an earlier run stay.
rm -rf dist/signed dist/signatures

[[ -n "$certificate" ]] ||
  signing_fail "CALORIX_SIGN_PKCS12 is not set: name the PKCS#12 file of the code-signing certificate"
[[ -n "$password_file" ]] ||
  signing_fail "CALORIX_SIGN_PASSWORD_FILE is not set: name the file that holds the certificate's password"
signing_check_file "certificate file (CALORIX_SIGN_PKCS12)" "$certificate"
signing_check_file "password file (CALORIX_SIGN_PASSWORD_FILE)" "$password_file"
scripts/install-deps.sh
# Before the build: a wrong password or certificate should not take a minute to show.
signing_check_certificate "$certificate" "$password_file"

scripts/dist.sh
release_environment

staging="$(mktemp -d "$root/dist/.signing.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
mkdir "$staging/signed" "$staging/signatures"
for exe in "${release_programs[@]}"; do
  signing_sign "dist/$exe" "$staging/signed/$exe" "$certificate" "$password_file" \
    "${CALORIX_SIGN_TIMESTAMP_URL:-}" || signing_fail "osslsigncode could not sign $exe"
  osslsigncode extract-signature -pem -in "$staging/signed/$exe" \
    -out "$staging/signatures/$exe.sig" >/dev/null ||
    signing_fail "osslsigncode could not extract the signature of $exe"
done
release_zip_and_sums "$staging/signed"
cp "$staging/signed/SHA256SUMS" "$staging/signatures/SHA256SUMS"

mv "$staging/signed" "$staging/signatures" dist/
echo "Signed release in dist/signed, detached signatures in dist/signatures:"
ls -l dist/signed dist/signatures
cat dist/signed/SHA256SUMS
