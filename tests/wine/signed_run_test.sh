#!/usr/bin/env bash
# Signs the build's programs as make sign does, with a throw-away
# certificate made here, and runs signed_run_test under Wine on them and on
# the unsigned ones.
# Usage: signed_run_test.sh <folder of the built programs and wine_signed_tests.exe>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/tests/release/lib.sh"
source "$root/scripts/signing-lib.sh"
bin="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_test_certificates "$work/keys"
mkdir "$work/signed"
for exe in calorix3.exe vorlak1.exe vorlak2.exe vorlakv.exe vorlakf.exe vorlakm.exe vorlaka.exe; do
  signing_sign "$bin/$exe" "$work/signed/$exe" "$work/keys/codesign.p12" "$work/keys/password"
done
# Wine sees the Unix root as drive Z:.
export CALORIX_SIGNED_PROGRAMS="Z:${work//\//\\}\\signed\\"
"$root/scripts/wine-run" "$bin/wine_signed_tests.exe"
