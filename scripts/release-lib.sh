# Sourced by the release scripts (dist.sh, sign.sh, attach.sh); expects
# $root, the project's root.

# The release's programs, in the zip's order.
release_programs=(calorix3.exe vorlak1.exe vorlak2.exe vorlakv.exe vorlakf.exe vorlakm.exe vorlaka.exe)

# Sets SOURCE_DATE_EPOCH to the commit's time unless it is set, and the
# locale and time zone that keep the tools' output the same everywhere.
release_environment() {
  if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)" || {
      echo "release: not a git checkout; set SOURCE_DATE_EPOCH to the commit's time" >&2
      exit 1
    }
  fi
  export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
}

# release_strip FROM TO: the release's programs of the build folder FROM,
# without the symbols (of no use to users, and most of each file), in TO.
release_strip() {
  local exe
  mkdir -p "$2"
  for exe in "${release_programs[@]}"; do
    x86_64-w64-mingw32-strip -o "$2/$exe" "$1/$exe"
  done
}

# The German read-me that goes beside the programs, for their users.
release_readme=LIESMICH.txt

# Writes calorix3.zip, with the read-me, and SHA256SUMS for the programs in
# the folder $1.
release_zip_and_sums() {
  local folder="$1"
  cp "$root/docs/$release_readme" "$folder/$release_readme"
  python3 "$root/scripts/make-zip.py" "$folder/calorix3.zip" "${release_programs[@]/#/$folder/}" \
    "$folder/$release_readme"
  (cd "$folder" && sha256sum "${release_programs[@]}" "$release_readme" calorix3.zip >SHA256SUMS)
}
