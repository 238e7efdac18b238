#!/usr/bin/env bash
# The release, built once more elsewhere and signed, against the build that
# make test made:
# - the same bits wherever and whenever it is built: the sources are copied
#   into a deep folder with blanks in its path and built there with
#   scripts/dist.sh, minutes after the test build in another folder; every
#   file of its dist/ must equal the release made from the test build's
#   programs (stripped, zipped and summed as dist.sh does). The PE time
#   stamps and the zip's entries must carry the commit's time; the
#   programs' headers must name Windows 7 (6.1) as the least they run on;
#   and the zip must hold the programs and a LIESMICH.txt that Notepad
#   shows right on every Windows;
# - make sign, in another copy whose build step hands it that release,
#   signs the five programs so that they verify against a throw-away
#   certificate authority made here, names the program and its web
#   address, and leaves the unsigned release as make dist does; removing a
#   signature gives back the unsigned file bit for bit; one changed byte
#   fails verification;
# - make attach, in the copy that was built elsewhere, turns its own build
#   and the detached signatures into the same signed files and zip, bit
#   for bit, and refuses signatures whose sums do not match;
# - a wrong password, a missing certificate or password file and a
#   certificate not made for code signing each fail with a clear message
#   and leave nothing signed, not even an older set;
# - the password is on no command line and in no output.
# Usage: release_test.sh <source root> <folder of the test build's programs>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
src="$(cd "$1" && pwd)"
bin="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$src"
source "$src/scripts/release-lib.sh"

status=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}" >/dev/null 2>&1; then echo "ok:   $1"; else echo "FAIL: $1"; status=1; fi
}
contains() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
absent() { [[ ! -e "$1" ]]; }

export SOURCE_DATE_EPOCH="$(git -C "$src" log -1 --format=%ct)"
programs=("${release_programs[@]}")
released=("${programs[@]}" LIESMICH.txt calorix3.zip SHA256SUMS)

# The release made from the test build's programs, as dist.sh makes it
# (stripping gives them the commit's time as their PE time stamp).
made="$work/made"
(export TZ=UTC LC_ALL=C && release_strip "$bin" "$made" && release_zip_and_sums "$made")

# PE time stamps and Windows versions of the programs, the zip's entries and
# their times, and LIESMICH.txt: all that the bits of a release in $1 must
# carry besides being the same wherever they are built.
release_headers_and_zip() {
  python3 - "$1" "$SOURCE_DATE_EPOCH" <<'PYTHON'
import struct, sys, time, zipfile
folder, epoch = sys.argv[1], int(sys.argv[2])
ok = True
for name in ("calorix3.exe", "vorlak1.exe", "vorlak2.exe", "vorlakv.exe", "vorlakf.exe", "vorlakm.exe", "vorlaka.exe"):
    data = open(f"{folder}/{name}", "rb").read()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    stamp = struct.unpack_from("<I", data, header + 8)[0]
    if stamp != epoch:
        print(f"{name}: PE time stamp {stamp}, not the commit's {epoch}")
        ok = False
    # The optional header follows the 4-byte signature and the 20-byte file header.
    optional = header + 24
    os_version = struct.unpack_from("<HH", data, optional + 40)
    subsystem_version = struct.unpack_from("<HH", data, optional + 48)
    if os_version != (6, 1) or subsystem_version != (6, 1):
        print(f"{name}: operating system {os_version}, subsystem {subsystem_version}, not 6.1")
        ok = False
# A zip entry's time is stored in steps of two seconds.
stamp = time.gmtime(epoch)
expected = (*stamp[:5], stamp[5] - stamp[5] % 2)
with zipfile.ZipFile(f"{folder}/calorix3.zip") as archive:
    names = [entry.filename for entry in archive.infolist()]
    if names != ["calorix3.exe", "vorlak1.exe", "vorlak2.exe", "vorlakv.exe", "vorlakf.exe", "vorlakm.exe", "vorlaka.exe", "LIESMICH.txt"]:
        print(f"zip entries {names}")
        ok = False
    # UTF-8 with a byte order mark, every line ended by CR LF.
    readme = archive.read("LIESMICH.txt")
    if not readme.startswith(b"\xef\xbb\xbf"):
        print("LIESMICH.txt: no UTF-8 byte order mark")
        ok = False
    try:
        text = readme[3:].decode("utf-8")
    except UnicodeDecodeError as error:
        print(f"LIESMICH.txt: not UTF-8: {error}")
        text, ok = "", False
    if text.count("\n") == 0 or text.count("\n") != text.count("\r\n") or \
            text.count("\r") != text.count("\r\n") or not text.endswith("\r\n"):
        print("LIESMICH.txt: not every line ends with CR LF")
        ok = False
    if "ä" not in text or "ü" not in text:
        print("LIESMICH.txt: its umlauts are lost")
        ok = False
    for entry in archive.infolist():
        if entry.date_time != expected:
            print(f"zip entry {entry.filename}: time {entry.date_time}, not {expected}")
            ok = False
        if archive.read(entry.filename) != open(f"{folder}/{entry.filename}", "rb").read():
            print(f"zip entry {entry.filename} differs from the file")
            ok = False
sys.exit(0 if ok else 1)
PYTHON
}

# A copy whose build step hands over the release made from the test build,
# as scripts/dist.sh would leave it after building the same sources.
signer="$work/a"
copy_sources "$src" "$signer"
cat >"$signer/scripts/dist.sh" <<SCRIPT
#!/usr/bin/env bash
# The release test's build step: the release made from the test build.
set -euo pipefail
cd "\$(dirname "\${BASH_SOURCE[0]}")/.."
rm -rf dist
mkdir dist
cp "$made"/* dist/
SCRIPT
# And a copy that builds, in a deep folder with blanks in its path.
second="$work/another place/with a longer path/calorix"
copy_sources "$src" "$second"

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

sign() {  # sign COPY LOG [VARIABLE=VALUE...]: make sign in COPY with the test's certificate
  (cd "$1" && env PATH="$shims:$PATH" CALORIX_SIGN_PKCS12="$keys/codesign.p12" \
    CALORIX_SIGN_PASSWORD_FILE="$keys/password" "${@:3}" make sign >"$2" 2>&1)
}

echo "Signing the release of the test build in $signer"
if ! sign "$signer" "$work/sign.log"; then
  tail -30 "$work/sign.log"
  exit 1
fi
for file in "${released[@]}"; do check "signed/$file written" test -s "$signer/dist/signed/$file"; done
for exe in "${programs[@]}"; do
  check "signatures/$exe.sig written" test -s "$signer/dist/signatures/$exe.sig"
  check "$exe signed verifies against the test authority" \
    osslsigncode verify -CAfile "$keys/ca.pem" -in "$signer/dist/signed/$exe"
  osslsigncode verify -CAfile "$keys/ca.pem" -in "$signer/dist/signed/$exe" >"$work/verify.txt" \
    2>&1 || true
  check "$exe: signed with SHA-256" contains "$work/verify.txt" "Message digest algorithm  : SHA256"
  check "$exe: names the program" contains "$work/verify.txt" "Text description: Quintarel-Calorix III"
  check "$exe: names its web address" \
    contains "$work/verify.txt" "URL description: https://www.quintarel.example/"
  check "$exe: the unsigned release is left unsigned" \
    lacks <(osslsigncode verify -in "$signer/dist/$exe" 2>&1) "Signature verification: ok"
  check "$exe: the unsigned release is left as it was" cmp "$signer/dist/$exe" "$made/$exe"
  rm -f "$work/removed.exe"
  osslsigncode remove-signature -in "$signer/dist/signed/$exe" -out "$work/removed.exe" >/dev/null
  check "$exe: without its signature, the unsigned file bit for bit" \
    cmp "$work/removed.exe" "$signer/dist/$exe"
done
check "SHA256SUMS holds the signed files" \
  bash -c "cd '$signer/dist/signed' && sha256sum --quiet --strict -c SHA256SUMS"
check "the zip holds the signed files" python3 - "$signer/dist/signed" <<'PYTHON'
import sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(f"{folder}/calorix3.zip") as archive:
    sys.exit(0 if all(archive.read(n) == open(f"{folder}/{n}", "rb").read()
                      for n in ("calorix3.exe", "vorlak1.exe", "vorlak2.exe", "vorlakv.exe", "vorlakf.exe", "vorlakm.exe", "vorlaka.exe")) else 1)
PYTHON

cp "$signer/dist/signed/vorlak1.exe" "$work/changed.exe"
printf '\x90' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
check "one changed byte fails verification" \
  bash -c "! osslsigncode verify -CAfile '$keys/ca.pem' -in '$work/changed.exe'"

check "the password is in no output of the signing run" lacks "$work/sign.log" "$password"
check "the password is on no command line" lacks "$work/command-lines" "$password"
check "osslsigncode read the password from its file" contains "$work/command-lines" "-readpass"

# The signed set, kept for the attach below; each failure leaves nothing
# signed, not even the set of an earlier run.
cp -r "$signer/dist/signed" "$work/signed"
cp -r "$signer/dist/signatures" "$work/signatures"
failing() {  # failing DESCRIPTION EXPECTED-MESSAGE VARIABLE=VALUE...
  mkdir -p "$signer/dist/signed" "$signer/dist/signatures"
  if sign "$signer" "$work/failed.log" "${@:3}"; then
    echo "FAIL: $1: make sign succeeded"
    status=1
    return
  fi
  check "$1: says \"$2\"" contains "$work/failed.log" "$2"
  check "$1: leaves no signed files" absent "$signer/dist/signed"
  check "$1: leaves no signatures" absent "$signer/dist/signatures"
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

echo "Building the release in $second and attaching the signatures to it"
attached=true
(cd "$second" && make attach SIGNATURES="$work/signatures" >"$work/attach.log" 2>&1) || attached=false
# What it built, whether or not the signatures fit it.
for file in "${released[@]}"; do
  if cmp -s "$second/dist/$file" "$made/$file"; then
    echo "same:    $file  $(sha256sum <"$made/$file" | cut -c1-16)..."
  else
    echo "DIFFERS: $file, built here and by the test build"
    status=1
  fi
done
if release_headers_and_zip "$second/dist"; then
  echo "ok:   time stamps, Windows versions, the zip and LIESMICH.txt"
else
  echo "FAIL: time stamps, Windows versions, the zip or LIESMICH.txt"
  status=1
fi
if $attached; then
  for file in "${released[@]}"; do
    check "attached: $file the same bits as signed" \
      cmp "$second/dist/signed/$file" "$work/signed/$file"
  done
  check "attach checked the sums it was given" contains "$work/attach.log" "match"
else
  tail -30 "$work/attach.log"
  echo "FAIL: make attach"
  status=1
fi

# Signatures whose sums do not match: refused, after a build that need not
# be made again (this copy's build step now hands over what it built).
mkdir "$work/built"
for file in "${released[@]}"; do cp "$second/dist/$file" "$work/built/"; done
cat >"$second/scripts/dist.sh" <<SCRIPT
#!/usr/bin/env bash
# The release test's build step: what this copy built a moment ago.
set -euo pipefail
cd "\$(dirname "\${BASH_SOURCE[0]}")/.."
rm -rf dist
mkdir dist
cp "$work/built"/* dist/
SCRIPT
sed -i 's/^[0-9a-f]\{8\}/00000000/' "$work/signatures/SHA256SUMS"
check "attach refuses files that differ from the sums given" \
  bash -c "! (cd '$second' && make attach SIGNATURES='$work/signatures' >'$work/attach-bad.log' 2>&1)"
check "... and leaves nothing signed" absent "$second/dist/signed"

exit $status
