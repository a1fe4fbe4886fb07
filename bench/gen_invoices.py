#!/usr/bin/python3
"""Deterministic synthetic invoices for the benchmark.

Writes FatturaPA 1.2 (FPR12) invoices with the root prefix "p:" whose first
body carries pseudo-random "PDF" attachments as Base64 wrapped at 76 columns,
then signs each one with the openssl command line into six envelope forms:

  der        openssl cms -sign -nodetach -binary -outform DER     (definite lengths)
  ber        the same with -stream                                (indefinite lengths,
                                                                   chunked content)
  b64        the DER envelope as Base64 text in 76-column lines
  pem        openssl cms -sign -nodetach -binary -outform PEM
  smime      openssl cms -sign -nodetach -binary -outform SMIME   (opaque
                                                                   application/pkcs7-mime)
  multipart  openssl cms -sign -outform SMIME                     (multipart/signed: the
                                                                   invoice as canonical
                                                                   text, CR LF line ends,
                                                                   beside the signature)

The invoice texts and attachment bytes depend only on the seeds below, so every
machine measures the same bytes. The envelopes carry a signing time and a
throwaway key made at generation time, so they differ from run to run in their
signature only.

Layout under OUT (bench/out/data by default):

  OUT/<set>/xml/<name>.xml          plain invoices
  OUT/<set>/xml-crlf/<name>.xml     the same with CR LF line ends: the content that a
                                    multipart/signed message carries and signs
  OUT/<set>/<form>/<name>.xml.p7m   envelopes, one folder per form
  OUT/<set>/expected/<name>/...     the attachment files each invoice must give
  OUT/keys/                          the throwaway key and certificate
  OUT/manifest.json                  sizes and file lists

Usage: gen_invoices.py [--out DIR] [--sets small,medium,...] [--batch N] [--jobs N]
"""

import argparse
import base64
import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import sys

GENERATOR_VERSION = 4
FORMS = ("der", "ber", "b64", "pem", "smime", "multipart")

# Attachment sizes in bytes (decimal units). A 20 KB attachment gives a ~30 KB
# invoice; 44 MB gives a ~60 MB one (Base64 adds a third, line breaks 1/76).
SETS = {
    "small": {"number": 1, "attachments": [20_000]},
    "medium": {"number": 2, "attachments": [300_000, 140_000]},
    "large": {"number": 3, "attachments": [2_000_000, 1_000_000, 600_000]},
    "huge": {"number": 4, "attachments": [44_000_000]},
}
BATCH_FIRST_NUMBER = 10_001
BATCH_ATTACHMENT = 20_000

PDF_HEAD = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
PDF_TAIL = b"\n%%EOF\n"


def pseudo_pdf(seed: str, size: int) -> bytes:
    """size bytes that start and end like a PDF, the rest drawn from SHAKE-256."""
    body = size - len(PDF_HEAD) - len(PDF_TAIL)
    return PDF_HEAD + hashlib.shake_256(seed.encode()).digest(body) + PDF_TAIL


def wrapped_base64(data: bytes) -> bytes:
    """Base64 in 76-column lines, each ending with LF (MIME style)."""
    return base64.encodebytes(data)


def invoice_xml(number: int, attachments: list) -> bytes:
    """One invoice; attachments is a list of (name, bytes)."""
    progressive = f"{number:05d}"
    lines = []
    for n in range(1, 6):
        lines.append(
            f"""      <DettaglioLinee>
        <NumeroLinea>{n}</NumeroLinea>
        <Descrizione>Servizio di consulenza, fase {n}</Descrizione>
        <Quantita>1.00</Quantita>
        <PrezzoUnitario>{100 * n}.00</PrezzoUnitario>
        <PrezzoTotale>{100 * n}.00</PrezzoTotale>
        <AliquotaIVA>22.00</AliquotaIVA>
      </DettaglioLinee>
""")
    total = sum(100 * n for n in range(1, 6))
    head = f"""<?xml version="1.0" encoding="UTF-8"?>
<p:FatturaElettronica versione="FPR12" xmlns:ds="http://www.w3.org/2000/09/xmldsig#" xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2 http://www.fatturapa.gov.it/export/fatturazione/sdi/fatturapa/v1.2/Schema_del_file_xml_FatturaPA_versione_1.2.xsd">
  <FatturaElettronicaHeader>
    <DatiTrasmissione>
      <IdTrasmittente><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdTrasmittente>
      <ProgressivoInvio>{progressive}</ProgressivoInvio>
      <FormatoTrasmissione>FPR12</FormatoTrasmissione>
      <CodiceDestinatario>0000000</CodiceDestinatario>
    </DatiTrasmissione>
    <CedentePrestatore>
      <DatiAnagrafici>
        <IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA>
        <Anagrafica><Denominazione>Rossi Srl</Denominazione></Anagrafica>
        <RegimeFiscale>RF01</RegimeFiscale>
      </DatiAnagrafici>
      <Sede><Indirizzo>Via Roma 1</Indirizzo><CAP>00100</CAP><Comune>Roma</Comune><Provincia>RM</Provincia><Nazione>IT</Nazione></Sede>
    </CedentePrestatore>
    <CessionarioCommittente>
      <DatiAnagrafici>
        <CodiceFiscale>BNCMRA80A01H501U</CodiceFiscale>
        <Anagrafica><Nome>Mario</Nome><Cognome>Bianchi</Cognome></Anagrafica>
      </DatiAnagrafici>
      <Sede><Indirizzo>Via Milano 2</Indirizzo><CAP>20100</CAP><Comune>Milano</Comune><Provincia>MI</Provincia><Nazione>IT</Nazione></Sede>
    </CessionarioCommittente>
  </FatturaElettronicaHeader>
  <FatturaElettronicaBody>
    <DatiGenerali>
      <DatiGeneraliDocumento>
        <TipoDocumento>TD01</TipoDocumento>
        <Divisa>EUR</Divisa>
        <Data>2019-05-23</Data>
        <Numero>{number}/2019</Numero>
        <ImportoTotaleDocumento>{total * 1.22:.2f}</ImportoTotaleDocumento>
      </DatiGeneraliDocumento>
    </DatiGenerali>
    <DatiBeniServizi>
{"".join(lines)}      <DatiRiepilogo>
        <AliquotaIVA>22.00</AliquotaIVA>
        <ImponibileImporto>{total}.00</ImponibileImporto>
        <Imposta>{total * 0.22:.2f}</Imposta>
        <EsigibilitaIVA>I</EsigibilitaIVA>
      </DatiRiepilogo>
    </DatiBeniServizi>
    <DatiPagamento>
      <CondizioniPagamento>TP02</CondizioniPagamento>
      <DettaglioPagamento>
        <ModalitaPagamento>MP05</ModalitaPagamento>
        <ImportoPagamento>{total * 1.22:.2f}</ImportoPagamento>
        <IBAN>IT60X0542811101000000123456</IBAN>
      </DettaglioPagamento>
    </DatiPagamento>
"""
    parts = [head.encode()]
    for name, data in attachments:
        parts.append(
            f"""    <Allegati>
      <NomeAttachment>{name}</NomeAttachment>
      <FormatoAttachment>PDF</FormatoAttachment>
      <DescrizioneAttachment>Copia di cortesia</DescrizioneAttachment>
      <Attachment>
""".encode())
        parts.append(wrapped_base64(data))
        parts.append(b"      </Attachment>\n    </Allegati>\n")
    parts.append(b"  </FatturaElettronicaBody>\n</p:FatturaElettronica>\n")
    return b"".join(parts)


def make_key(keys_dir: str) -> None:
    """A throwaway RSA key and self-signed certificate for signing."""
    os.makedirs(keys_dir, exist_ok=True)
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
         "-keyout", os.path.join(keys_dir, "key.pem"),
         "-out", os.path.join(keys_dir, "cert.pem"),
         "-subj", "/C=IT/O=Rossi Srl/CN=Mario Rossi", "-days", "30"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sign(xml_path: str, set_dir: str, keys_dir: str) -> None:
    """Writes the six envelope forms of one invoice."""
    base = os.path.basename(xml_path) + ".p7m"
    signer = ["-signer", os.path.join(keys_dir, "cert.pem"),
              "-inkey", os.path.join(keys_dir, "key.pem")]
    sign_cmd = ["openssl", "cms", "-sign", "-nodetach", "-binary",
                "-in", xml_path] + signer
    der = os.path.join(set_dir, "der", base)
    subprocess.run(sign_cmd + ["-outform", "DER", "-out", der], check=True)
    subprocess.run(sign_cmd + ["-stream", "-outform", "DER",
                               "-out", os.path.join(set_dir, "ber", base)],
                   check=True)
    subprocess.run(sign_cmd + ["-outform", "PEM",
                               "-out", os.path.join(set_dir, "pem", base)],
                   check=True)
    subprocess.run(sign_cmd + ["-outform", "SMIME",
                               "-out", os.path.join(set_dir, "smime", base)],
                   check=True)
    # Without -binary: a multipart/signed message signs its content as
    # canonical text, which openssl makes by ending every line with CR LF.
    subprocess.run(["openssl", "cms", "-sign", "-in", xml_path] + signer +
                   ["-outform", "SMIME",
                    "-out", os.path.join(set_dir, "multipart", base)],
                   check=True)
    with open(der, "rb") as f:
        der_bytes = f.read()
    with open(os.path.join(set_dir, "b64", base), "wb") as f:
        f.write(wrapped_base64(der_bytes))


def write_set(out: str, set_name: str, invoices: list, keys_dir: str,
              jobs: int) -> dict:
    """invoices: list of (number, [(attachment name, bytes)])."""
    set_dir = os.path.join(out, set_name)
    shutil.rmtree(set_dir, ignore_errors=True)
    for sub in ("xml", "xml-crlf", "expected") + FORMS:
        os.makedirs(os.path.join(set_dir, sub))
    names = []
    xml_paths = []
    for number, attachments in invoices:
        name = f"IT01234567890_{number:05d}"
        names.append(name)
        xml_path = os.path.join(set_dir, "xml", name + ".xml")
        data = invoice_xml(number, attachments)
        with open(xml_path, "wb") as f:
            f.write(data)
        with open(os.path.join(set_dir, "xml-crlf", name + ".xml"), "wb") as f:
            f.write(data.replace(b"\n", b"\r\n"))
        xml_paths.append(xml_path)
        expected = os.path.join(set_dir, "expected", name)
        os.makedirs(expected)
        for att_name, att in attachments:
            with open(os.path.join(expected, att_name), "wb") as f:
                f.write(att)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for _ in pool.map(lambda p: sign(p, set_dir, keys_dir), xml_paths):
            pass
    sizes = {}
    for form in ("xml",) + FORMS:
        suffix = ".xml" if form == "xml" else ".xml.p7m"
        sizes[form] = sum(
            os.path.getsize(os.path.join(set_dir, form, n + suffix))
            for n in names)
    return {"names": names, "bytes": sizes,
            "attachments": [[a for a, _ in atts] for _, atts in invoices]}


def main() -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "out", "data"))
    parser.add_argument("--sets", default="small,medium,large,huge,batch")
    parser.add_argument("--batch", type=int, default=500)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()

    wanted = [s for s in args.sets.split(",") if s]
    manifest_path = os.path.join(args.out, "manifest.json")
    stamp = {"version": GENERATOR_VERSION, "batch": args.batch}
    manifest = {}
    if os.path.exists(manifest_path):
        with open(manifest_path) as f:
            manifest = json.load(f)
        if manifest.get("stamp") != stamp:
            manifest = {}
    manifest["stamp"] = stamp
    manifest.setdefault("sets", {})
    keys_dir = os.path.join(args.out, "keys")
    if not os.path.exists(os.path.join(keys_dir, "cert.pem")):
        make_key(keys_dir)

    for set_name in wanted:
        if set_name in manifest["sets"]:
            continue  # Already made by this generator version.
        print(f"generating {set_name} ...", file=sys.stderr, flush=True)
        if set_name == "batch":
            invoices = [
                (n, [(f"fattura_{n}.pdf",
                      pseudo_pdf(f"quillovar-bench/batch/{n}", BATCH_ATTACHMENT))])
                for n in range(BATCH_FIRST_NUMBER, BATCH_FIRST_NUMBER + args.batch)]
        elif set_name in SETS:
            shape = SETS[set_name]
            number = shape["number"]
            invoices = [(number, [
                (f"allegato_{i + 1}.pdf",
                 pseudo_pdf(f"quillovar-bench/{set_name}/{i + 1}", size))
                for i, size in enumerate(shape["attachments"])])]
        else:
            print(f"unknown set {set_name}", file=sys.stderr)
            return 2
        manifest["sets"][set_name] = write_set(args.out, set_name, invoices,
                                               keys_dir, args.jobs)
        with open(manifest_path, "w") as f:
            json.dump(manifest, f, indent=1)
    with open(manifest_path, "w") as f:
        json.dump(manifest, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
