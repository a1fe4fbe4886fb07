#!/usr/bin/python3
"""The whole job in Python with lxml: unwrap the envelope through the openssl
command line (without CA stores, the fastest way), parse the XML with lxml and
write each attachment of the first body into the folder named after the XML.

Usage: lxml_job.py FORM FILE   (FORM: xml, der, ber, pem, b64, smime or
multipart)
"""
import base64
import os
import subprocess
import sys

from lxml import etree

OPENSSL = ["openssl", "cms", "-verify", "-noverify", "-binary",
           "-no-CAfile", "-no-CApath", "-no-CAstore"]


def main() -> int:
    form, path = sys.argv[1], sys.argv[2]
    if form == "xml":
        xml_path = path
    else:
        xml_path = path[:-len(".p7m")]
        if form == "b64":
            with open(path, "rb") as f:
                der = base64.b64decode(f.read())
            subprocess.run(OPENSSL + ["-inform", "DER", "-out", xml_path],
                           input=der, check=True, stderr=subprocess.DEVNULL)
        else:
            inform = {"pem": "PEM", "smime": "SMIME",
                      "multipart": "SMIME"}.get(form, "DER")
            subprocess.run(OPENSSL + ["-inform", inform, "-in", path,
                                      "-out", xml_path],
                           check=True, stderr=subprocess.DEVNULL)
    # huge_tree: attachments beyond 10 MB are single text nodes that big.
    parser = etree.XMLParser(huge_tree=True)
    root = etree.parse(xml_path, parser).getroot()
    body = root.find("FatturaElettronicaBody")
    folder = os.path.splitext(xml_path)[0]
    os.makedirs(folder, exist_ok=True)
    for block in body.iterfind("Allegati"):
        name = block.findtext("NomeAttachment")
        content = block.findtext("Attachment")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(base64.b64decode(content))
    return 0


if __name__ == "__main__":
    sys.exit(main())
