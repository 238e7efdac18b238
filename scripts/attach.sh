#!/usr/bin/env bash
# Builds the release as scripts/dist.sh does and attaches the detached
# signatures that scripts/sign.sh made for the same commit: dist/signed/
# then holds the signed programs, their zip and SHA256SUMS, the same bits
# as the maintainer's. Where the signatures' folder holds a SHA256SUMS
# (the maintainer's, of the signed files), the result is checked against it.
# Usage: attach.sh <folder with calorix3.exe.sig, vorlak1.exe.sig, vorlak2.exe.sig, vorlakv.exe.sig, vorlakf.exe.sig, vorlakm.exe.sig, vorlaka.exe.sig>
#
# Whether the publisher's certificate is to be trusted is for Windows to
# judge where the programs run; here each signature must belong to the bits
# it is attached to.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/release-lib.sh"
source "$root/scripts/signing-lib.sh"

[[ -n "${1:-}" ]] || signing_fail "usage: make attach SIGNATURES=<folder of the detached signatures>"
[[ -d "$1" ]] || signing_fail "the signatures' folder $1 does not exist"
signatures="$(cd "$1" && pwd)"
cd "$root"
rm -rf dist/signed
for exe in "${release_programs[@]}"; do
  signing_check_file "signature" "$signatures/$exe.sig"
done

scripts/dist.sh
release_environment

staging="$(mktemp -d "$root/dist/.attaching.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
log="$staging/osslsigncode.log"
for exe in "${release_programs[@]}"; do
  # osslsigncode also checks the signer's chain against this machine's
  # certificate authorities and says "Failed" when it ends elsewhere; what
  # counts here is the digest below.
  osslsigncode attach-signature -sigin "$signatures/$exe.sig" -in "dist/$exe" \
    -out "$staging/$exe" >"$log" 2>&1 || true
  [[ -f "$staging/$exe" ]] ||
    signing_fail "osslsigncode could not attach $signatures/$exe.sig:" "$(cat "$log")"
  # The digest the signature was made over, and the one of these bits.
  osslsigncode verify -in "$staging/$exe" >"$log" 2>&1 || true
  signed="$(sed -n 's/^Current message digest *: *\([0-9A-Fa-f]*\).*/\1/p' "$log")"
  built="$(sed -n 's/^Calculated message digest *: *\([0-9A-Fa-f]*\).*/\1/p' "$log")"
  [[ -n "$signed" && "$signed" == "$built" ]] ||
    signing_fail "the signature $signatures/$exe.sig does not belong to this build of $exe" \
      "(another commit, or changed sources)"
done
rm -f "$log"
release_zip_and_sums "$staging"

if [[ -f "$signatures/SHA256SUMS" ]]; then
  (cd "$staging" && sha256sum --quiet --strict -c "$signatures/SHA256SUMS") ||
    signing_fail "the signed files differ from $signatures/SHA256SUMS"
  echo "The signed files match $signatures/SHA256SUMS."
fi
mv "$staging" dist/signed
trap - EXIT
echo "Signed release in dist/signed:"
ls -l dist/signed
cat dist/signed/SHA256SUMS
