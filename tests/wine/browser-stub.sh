#!/bin/sh
# Stands in for the web browser in the launcher's tests: records the address.
printf '%s\n' "$1" > "${CALORIX_BROWSER_RECORD:-/tmp/calorix-browser-record}"
