#!/bin/bash
# The job and the readable view the way a user would script them without /v:
# quillovar writes the XML and the attachments, then xsltproc makes the page
# beside the XML with the same stylesheet that quillovar has built in.
# Usage: xsltproc_view.sh QUILLOVAR STYLESHEET FORM FILE
set -euo pipefail
quillovar=$1 stylesheet=$2 form=$3 in=$4
"$quillovar" "$in"
case $form in
  xml) xml=$in ;;
  *) xml=${in%.p7m} ;;
esac
xsltproc --nonet -o "${xml%.*}.html" "$stylesheet" "$xml"
