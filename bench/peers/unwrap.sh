# Sourced by the shell peers: unwraps an envelope the way a Linux user would
# with the openssl command line, and sets xml to the invoice file to read.
#   store: empty, or the flags that keep openssl from loading any CA store
#   form:  xml | der | ber | pem | b64 | smime | multipart
#   in:    the input file
# The XML goes beside the envelope, named like it without ".p7m".
case $form in
  xml) xml=$in ;;
  der | ber)
    xml=${in%.p7m}
    openssl cms -verify -noverify -binary $store -inform DER -in "$in" -out "$xml" 2>/dev/null ;;
  pem)
    xml=${in%.p7m}
    openssl cms -verify -noverify -binary $store -inform PEM -in "$in" -out "$xml" 2>/dev/null ;;
  smime | multipart)
    xml=${in%.p7m}
    openssl cms -verify -noverify -binary $store -inform SMIME -in "$in" -out "$xml" 2>/dev/null ;;
  b64)
    xml=${in%.p7m}
    base64 -d "$in" |
      openssl cms -verify -noverify -binary $store -inform DER -out "$xml" 2>/dev/null ;;
  *) echo "unknown form $form" >&2; exit 2 ;;
esac
