#!/bin/bash
# The whole job with openssl, xmlstarlet and base64: unwrap the envelope, then
# write each attachment of the first body into the folder named after the XML.
# Usage: xmlstarlet_job.sh [-n] FORM FILE   (-n: openssl without CA stores)
set -euo pipefail
store=
if [ "$1" = -n ]; then store="-no-CAfile -no-CApath -no-CAstore"; shift; fi
form=$1 in=$2
. "$(dirname "$0")/unwrap.sh"
dir=${xml%.*}
mkdir -p "$dir"
body='/*/FatturaElettronicaBody[1]'
i=0
xmlstarlet sel -t -m "$body/Allegati" -v NomeAttachment -n "$xml" |
  while IFS= read -r name; do
    i=$((i + 1))
    xmlstarlet sel -t -v "$body/Allegati[$i]/Attachment" "$xml" |
      base64 -d -i >"$dir/$name"
  done
