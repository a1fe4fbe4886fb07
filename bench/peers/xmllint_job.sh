#!/bin/bash
# The whole job with openssl, xmllint and base64: unwrap the envelope, then
# write each attachment of the first body into the folder named after the XML.
# --huge lifts libxml2's 10 MB limit on one text node, which large attachments
# exceed.
# Usage: xmllint_job.sh [-n] FORM FILE   (-n: openssl without CA stores)
set -euo pipefail
store=
if [ "$1" = -n ]; then store="-no-CAfile -no-CApath -no-CAstore"; shift; fi
form=$1 in=$2
. "$(dirname "$0")/unwrap.sh"
dir=${xml%.*}
mkdir -p "$dir"
body='/*/FatturaElettronicaBody[1]'
count=$(xmllint --huge --xpath "count($body/Allegati)" "$xml")
for ((i = 1; i <= count; i++)); do
  name=$(xmllint --huge --xpath "string($body/Allegati[$i]/NomeAttachment)" "$xml")
  xmllint --huge --xpath "string($body/Allegati[$i]/Attachment)" "$xml" |
    base64 -d -i >"$dir/$name"
done
