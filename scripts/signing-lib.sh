# Sourced by scripts/sign.sh and scripts/attach.sh: what a signature says
# of the program, and the checks of the files they are given.

# Shown by Windows with the signature.
signing_program_name="Quintarel-Calorix III"
signing_program_url="https://www.quintarel.example/"

# signing_sign IN OUT PKCS12 PASSWORD_FILE [TIMESTAMP_URL]: OUT is the
# program IN signed. Prints osslsigncode's output where it fails.
signing_sign() {
  local timestamp=() output
  [[ -n "${5:-}" ]] && timestamp=(-ts "$5")
  output="$(osslsigncode sign -pkcs12 "$3" -readpass "$4" -h sha256 -n "$signing_program_name" \
    -i "$signing_program_url" "${timestamp[@]}" -in "$1" -out "$2" 2>&1)" || {
    printf '%s\n' "$output" >&2
    return 1
  }
}

# Says what is wrong and ends the script; its EXIT trap removes what was
# staged.
signing_fail() {
  printf '%s: %s\n' "$(basename "$0" .sh)" "$1" >&2
  [[ $# -gt 1 ]] && printf '%s\n' "${@:2}" >&2
  exit 1
}

# signing_check_file WHAT PATH: PATH is a file that can be read.
signing_check_file() {
  [[ -e "$2" ]] || signing_fail "the $1 $2 does not exist"
  [[ -f "$2" ]] || signing_fail "the $1 $2 is not a file"
  head -c 1 "$2" >/dev/null 2>&1 || signing_fail "the $1 $2 cannot be read"
}

# signing_check_certificate PKCS12 PASSWORD_FILE: the password opens the
# PKCS#12 file, which holds a certificate made for code signing.
signing_check_certificate() {
  local certificate="$1" password_file="$2" errors leaf usage
  errors="$(mktemp)"
  # OpenSSL 3 reads PKCS#12 files with the older ciphers (as Windows
  # exports them) only with its legacy provider.
  if ! leaf="$(openssl pkcs12 -in "$certificate" -passin "file:$password_file" -nokeys \
    -clcerts 2>"$errors")" &&
    ! leaf="$(openssl pkcs12 -legacy -in "$certificate" -passin "file:$password_file" \
      -nokeys -clcerts 2>>"$errors")"; then
    if grep -qi "invalid password\|mac verify" "$errors"; then
      rm -f "$errors"
      signing_fail "wrong password for the certificate file $certificate" \
        "(the password is read from $password_file)"
    fi
    rm -f "$errors"
    signing_fail "the certificate file $certificate is not a PKCS#12 file that can be read"
  fi
  rm -f "$errors"
  [[ "$leaf" == *"BEGIN CERTIFICATE"* ]] ||
    signing_fail "the certificate file $certificate holds no certificate with its key"
  usage="$(printf '%s\n' "$leaf" | openssl x509 -noout -ext extendedKeyUsage 2>/dev/null |
    sed -n '2,$s/^ *//p')"
  if [[ "$usage" != *"Code Signing"* ]]; then
    signing_fail "the certificate in $certificate is not made for code signing:" \
      "$(printf '%s\n' "$leaf" | openssl x509 -noout -subject)" \
      "extended key usage: ${usage:-none}"
  fi
}
