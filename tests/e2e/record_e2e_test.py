#!/usr/bin/python3
"""The built program's record (--json) over every invoice of
tests/data/corpus/, every envelope form and every way a run ends.

Each case runs twice in the same fresh folder, without and with --json: the
exit code, standard error and the files left must be the same, standard
output must be one line holding one JSON object whose message lines are what
the plain run wrote. Every record is validated against the published schema
with python3-jsonschema, and what it says of the invoice is checked against
the XML read independently with xml.etree, the signers against what the
openssl command line says of their certificates.

    record_e2e_test.py QUILLOVAR SOURCE_DIR [unittest options]
"""

import base64
import csv
import decimal
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import xml.parsers.expat as xml_parsers_expat

from jsonschema import Draft202012Validator

QUILLOVAR = None
SOURCE = None
VALIDATOR = None


def corpus(name):
    return os.path.join(SOURCE, "tests", "data", "corpus", name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def environment(extra=None):
    env = dict(os.environ)
    # Away from the user's own settings, as every end-to-end test is.
    env.update({"QUILLOVAR_INI": "",
                "XDG_CONFIG_HOME": "/nonexistent/quillovar-tests"})
    env.update(extra or {})
    return env


def run(args, cwd, env=None, stdout=subprocess.PIPE):
    return subprocess.run([QUILLOVAR] + args, cwd=cwd, env=environment(env),
                          stdout=stdout, stderr=subprocess.PIPE)


def snapshot(folder):
    """Every file and folder under folder, with the bytes of each file."""
    found = {}
    for base, dirs, files in os.walk(folder):
        for name in dirs:
            found[os.path.relpath(os.path.join(base, name), folder) + "/"] = b""
        for name in files:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder)] = read(path)
    return found


def openssl(*args, data=None):
    return subprocess.run(["openssl"] + list(args), input=data, check=True,
                          stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


class RecordTest(unittest.TestCase):
    """Runs cases in a scratch folder: self.base holds the work folder
    (self.work) and whatever else a case sets up beside it."""

    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="quillovar-record-")
        self.work = os.path.join(self.base, "w")

    def tearDown(self):
        shutil.rmtree(self.base, ignore_errors=True)

    def fresh(self, setup):
        for name in os.listdir(self.base):
            path = os.path.join(self.base, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
        os.makedirs(self.work)
        setup()

    def validate(self, record):
        errors = [f"{list(e.absolute_path)}: {e.message}"
                  for e in VALIDATOR.iter_errors(record)]
        self.assertEqual(errors, [], "the record breaks the schema")

    def record(self, setup, args, env=None):
        """Runs args without and with --json after setup() each time;
        checks that both runs agree and returns the record."""
        self.fresh(setup)
        plain = run(args, self.work, env)
        plain_files = snapshot(self.base)
        self.fresh(setup)
        recorded = run(["--json"] + args, self.work, env)
        self.assertEqual(recorded.returncode, plain.returncode)
        self.assertEqual(recorded.stderr.decode(), plain.stderr.decode())
        self.assertEqual(snapshot(self.base), plain_files)
        # One line, one object, nothing else.
        self.assertTrue(recorded.stdout.endswith(b"\n"))
        self.assertEqual(recorded.stdout.count(b"\n"), 1)
        record = json.loads(recorded.stdout)
        self.validate(record)
        self.assertEqual(record["exit_code"], plain.returncode)
        self.assertEqual(record["messages"],
                         plain.stdout.decode().splitlines())
        return record

    def in_work(self, name):
        return os.path.join(self.work, name)


# ------------------------------------------------------ the XML, read apart

def local(tag):
    return tag.rsplit("}", 1)[-1]


def children(element, name):
    if element is None:
        return []
    return [c for c in element if isinstance(c.tag, str)
            and local(c.tag) == name]


def descend(element, *names):
    for name in names:
        found = children(element, name)
        element = found[0] if found else None
    return element


def text(element, *names):
    """The element's text, or None when it is missing or holds elements."""
    element = descend(element, *names)
    if element is None or any(isinstance(c.tag, str) for c in element):
        return None
    return element.text or ""


NUMERAL = re.compile(r"^\s*[+-]?(\d+\.?\d*|\.\d+)\s*$")


def exact_sum(amounts):
    """The sum as decimal arithmetic gives it, with the places of the most
    precise amount."""
    if not amounts or any(a is None or not NUMERAL.match(a) for a in amounts):
        return None
    total = sum((decimal.Decimal(a.strip()) for a in amounts),
                decimal.Decimal(0))
    return str(abs(total) if total == 0 else total)


def party(ids, names):
    company = text(names, "Denominazione")
    first, last = text(names, "Nome"), text(names, "Cognome")
    name = company
    if name is None and first is not None and last is not None:
        name = f"{last} {first}"
    elif name is None:
        name = last if last is not None else first
    return {"name": name, "company_name": company, "first_name": first,
            "last_name": last,
            "vat_country": text(ids, "IdFiscaleIVA", "IdPaese"),
            "vat_number": text(ids, "IdFiscaleIVA", "IdCodice"),
            "fiscal_code": text(ids, "CodiceFiscale")}


def body(element, simplified):
    document = descend(element, "DatiGenerali", "DatiGeneraliDocumento")
    rates, lines = [], []
    for goods in children(element, "DatiBeniServizi"):
        if simplified:
            lines.append({"amount": text(goods, "Importo"),
                          "tax": text(goods, "DatiIVA", "Imposta"),
                          "rate": text(goods, "DatiIVA", "Aliquota")})
        for rate in children(goods, "DatiRiepilogo"):
            rates.append({"taxable": text(rate, "ImponibileImporto"),
                          "tax": text(rate, "Imposta")})
    payments = []
    for payment in children(element, "DatiPagamento"):
        payments.append({
            "conditions": text(payment, "CondizioniPagamento"),
            "details": [{"method": text(d, "ModalitaPagamento"),
                         "due_date": text(d, "DataScadenzaPagamento"),
                         "amount": text(d, "ImportoPagamento"),
                         "iban": text(d, "IBAN")}
                        for d in children(payment, "DettaglioPagamento")]})
    return {
        "document_type": text(document, "TipoDocumento"),
        "number": text(document, "Numero"),
        "date": text(document, "Data"),
        "currency": text(document, "Divisa"),
        "total": text(document, "ImportoTotaleDocumento"),
        "vat_summary": [] if simplified else rates,
        "taxable_sum": None if simplified else exact_sum(
            [r["taxable"] for r in rates]),
        "tax_sum": exact_sum([r["tax"] for r in (lines if simplified
                                                 else rates)]),
        "simplified_lines": lines,
        "amount_sum": exact_sum([line["amount"] for line in lines]),
        "payments": payments,
    }


def root_name(xml):
    """The local name of the document's root; external entities, which
    ElementTree refuses, are skipped as the program skips them."""
    parser = xml_parsers_expat.ParserCreate(namespace_separator="}")
    names = []
    parser.StartElementHandler = lambda name, attributes: names.append(name)
    parser.ExternalEntityRefHandler = lambda *unused: 1
    parser.Parse(xml, True)
    return local(names[0])


def invoice_of(xml):
    """What the record must say of the invoice in xml."""
    kind = {"FatturaElettronica": "ordinary",
            "FatturaElettronicaSemplificata": "simplified"}.get(
                root_name(xml), "not_an_invoice")
    if kind == "not_an_invoice":
        return {"kind": kind}
    root = ET.fromstring(xml)
    simplified = kind == "simplified"
    header = descend(root, "FatturaElettronicaHeader")
    transmission = descend(header, "DatiTrasmissione")
    supplier = descend(header, "CedentePrestatore")
    customer = descend(header, "CessionarioCommittente")
    if simplified:
        parties = (party(supplier, supplier),
                   party(descend(customer, "IdentificativiFiscali"),
                         descend(customer, "AltriDatiIdentificativi")))
    else:
        supplier = descend(supplier, "DatiAnagrafici")
        customer = descend(customer, "DatiAnagrafici")
        parties = (party(supplier, descend(supplier, "Anagrafica")),
                   party(customer, descend(customer, "Anagrafica")))
    return {
        "kind": kind,
        "transmission_format": text(transmission, "FormatoTrasmissione"),
        "recipient_code": text(transmission, "CodiceDestinatario"),
        "recipient_pec": text(transmission, "PECDestinatario"),
        "supplier": parties[0],
        "customer": parties[1],
        "bodies": [body(b, simplified)
                   for b in children(root, "FatturaElettronicaBody")],
    }


def attachments_of(xml):
    """(name, bytes) of each Allegati block of the first body."""
    first = descend(ET.fromstring(xml), "FatturaElettronicaBody")
    found = []
    for block in children(first, "Allegati"):
        content = re.sub(rb"\s", b"", (text(block, "Attachment") or "").encode())
        found.append((text(block, "NomeAttachment"), base64.b64decode(content)))
    return found


# ------------------------------------------------------------ the corpus

# Every file of the corpus, with the outcome of a plain run and of one with
# /r. Envelopes named otherwise are given a ".p7m" name, as the README says.
CORPUS = {
    "official-ade-via-simevo/IT01234567890_FPA01.xml": ("done", "done"),
    "official-ade-via-simevo/IT01234567890_FPA02.xml": ("done", "done"),
    "official-ade-via-simevo/IT01234567890_FPA03.xml": ("done", "done"),  # lotto
    "official-ade-via-simevo/IT01234567890_FPR01.xml": ("done", "done"),
    "official-ade-via-simevo/IT01234567890_FPR02.xml": ("done", "done"),
    "official-ade-via-simevo/IT01234567890_FPR03.xml": ("done", "done"),
    "simevo/IT01234567890_FPR04.xml": ("done", "done"),  # an attachment
    "simevo/random/01.xml": ("done", "done"),
    "simevo/malicious/jumbo_Causale.xml": ("done", "done"),
    "simevo/malicious/entity_expansion.xml": ("not_an_invoice",
                                              "rename_failed"),
    "simevo/malicious/billion_laughs.xml": ("error", "error"),
    "simevo/invalid/malformed.xml": ("error", "error"),
    "fatturaelettronica-net/IT01234567890_FPA02.xml": ("done", "done"),
    "fatturaelettronica-net/IT01234567890_FSM10.xml": ("done", "done"),
    "fatturaelettronica-net/IT02182030391_31.xml.p7m": ("done", "done"),
    "fatturaelettronica-net/IT02182030391_31.Base64.xml.p7m": ("done", "done"),
    "fatturaelettronica-net/IT02182030391_31.Base64.CRLF.xml.p7m": ("done",
                                                                   "done"),
    "fatturaelettronica-net/IT02182030391_31_tampered.xml.p7m": ("error",
                                                                 "error"),
    "fatturaelettronica-net/IT02182030391_31_tampered.Base64.xml.p7m": (
        "error", "error"),
    "fatturaelettronica-net/IT02182030391_32.xml": ("done", "done"),
    "fatturaelettronica-net/IT02182030391_32.windows-1252.xml": ("done",
                                                                 "done"),
    "fatturaelettronicaphp/ESEMPIO TD24.xml": ("done", "done"),
    "fatturaelettronicaphp/IT00484960588_ERKHK.xml.p7m": ("done", "done"),
    "fatturaelettronicaphp/IT01234567890_11001.xml": ("done", "done"),
    "fatturaelettronicaphp/invalid.xml.p7m": ("done", "done"),
    "gobl-fatturapa/invoice-fund-contribution-mixed-retention.xml": ("done",
                                                                     "done"),
    "gobl-fatturapa/invoice-simple.xml": ("done", "done"),
    "gobl-fatturapa/invoice-windows1252.xml": ("done", "done"),
    "php-p7m-reader/OK.txt.p7m": ("not_an_invoice", "not_an_invoice"),
    "php-validatore/invalid_xml_tags.xml": ("error", "error"),
    "php-validatore/ok_ITHVQWPH73P42H501Y_X0024.xml": ("done", "done"),
    "php-validatore/ok_bug_attribute_with_space.xml": ("done", "done"),
    "python-a38/dati_trasporto.xml": ("done", "done"),
    "python-a38/unicode.xml": ("done", "done"),
    # XML, but no invoice.
    "asn1crypto/cms-signed-indefinite-length.der": ("not_an_invoice",
                                                    "rename_failed"),
    "asn1crypto/cms-signed.pem": ("not_an_invoice", "not_an_invoice"),
    "asn1crypto/pkcs7-signed.pem": ("not_an_invoice", "not_an_invoice"),
}


def certificates_of(der):
    """(subject, serial, not before, not after) of each certificate that the
    openssl command line finds in the signed data der, or None when it
    cannot read it."""
    try:
        pems = openssl("pkcs7", "-inform", "DER", "-print_certs", data=der)
    except subprocess.CalledProcessError:
        return None
    found = []
    for pem in re.findall(rb"-----BEGIN CERTIFICATE-----.*?-----END "
                          rb"CERTIFICATE-----\n", pems, re.S):
        said = openssl("x509", "-noout", "-subject", "-nameopt",
                       "rfc2253,-esc_msb", "-serial", "-startdate",
                       "-enddate", "-dateopt", "iso_8601", data=pem).decode()
        values = dict(line.split("=", 1) for line in said.splitlines())
        found.append((values["subject"], values["serial"],
                      values["notBefore"].replace(" ", "T"),
                      values["notAfter"].replace(" ", "T")))
    return found


class CorpusTest(RecordTest):

    def check_invoice(self, record, xml):
        self.assertEqual(record["invoice"], invoice_of(xml))
        if record["invoice"]["kind"] == "not_an_invoice":
            return
        expected = attachments_of(xml)
        written = [a for a in record["attachments"]
                   if a["outcome"] == "written"]
        self.assertEqual([a["name"] for a in written],
                         [name for name, _ in expected])
        for attachment, (_, content) in zip(written, expected):
            self.assertEqual(read(attachment["path"]), content)
            self.assertEqual(attachment["size"], len(content))

    def check_signers(self, record, envelope):
        der = envelope
        if record["envelope"]["layers"][0]["form"] == "base64":
            der = base64.b64decode(re.sub(rb"\s", b"", envelope))
        said = certificates_of(der)
        if said is None:
            return
        for signer in record["envelope"]["layers"][-1]["signers"]:
            if signer["subject"] is None:
                continue
            self.assertIn((signer["subject"], signer["serial_number"],
                           signer["not_before"], signer["not_after"]), said)

    def test_every_corpus_file(self):
        for name, outcomes in CORPUS.items():
            given = os.path.basename(name)
            if not given.endswith(".p7m") and not given.endswith(".xml"):
                given += ".p7m"
            source = corpus(name)
            for args, outcome in (([], outcomes[0]), (["/r"], outcomes[1])):
                with self.subTest(file=name, args=args):
                    record = self.record(
                        lambda: shutil.copy(source, self.in_work(given)),
                        args + [given])
                    self.assertEqual(record["outcome"], outcome)
                    self.assertEqual(record["file"], given)
                    self.assertEqual(record["file_absolute"],
                                     self.in_work(given))
                    if record["invoice"] is not None:
                        xml_file = record["xml_file"]
                        xml = read(xml_file["renamed_to"] or xml_file["path"])
                        if not xml_file["written"]:
                            self.assertEqual(xml, read(source))
                        self.check_invoice(record, xml)
                    if given.endswith(".p7m") and record["envelope"]["layers"]:
                        self.check_signers(record, read(source))

    def test_a_real_signed_invoice_names_its_signer(self):
        name = "fatturaelettronicaphp/IT00484960588_ERKHK.xml.p7m"
        given = os.path.basename(name)
        record = self.record(
            lambda: shutil.copy(corpus(name), self.in_work(given)), [given])
        self.assertEqual(record["envelope"]["signatures_verified"], False)
        (layer,) = record["envelope"]["layers"]
        self.assertEqual(layer["form"], "ber")
        (signer,) = layer["signers"]
        # Its signer info writes the issuer in PrintableString, its
        # certificate in UTF8String: the same name all the same.
        self.assertEqual(signer["fiscal_code"], "DNCMRA59C21H501Q")
        self.assertEqual(signer["vat_number"], "IT00484960588")
        self.assertEqual(signer["signing_time"], "2018-12-14T10:21:38Z")
        self.assertTrue(signer["subject"].startswith(
            "organizationIdentifier=VATIT-00484960588,"))


# -------------------------------------------------- envelopes made here

class EnvelopeTest(RecordTest):
    """Every envelope form, made with the openssl command line from a
    certificate whose subject carries a fiscal code, over invoices in
    UTF-8, windows-1252 and UTF-16."""

    @classmethod
    def setUpClass(cls):
        cls.keys = tempfile.mkdtemp(prefix="quillovar-record-keys-")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
             "ec_paramgen_curve:P-256", "-nodes", "-keyout", "key.pem",
             "-out", "cert.pem", "-days", "30", "-utf8", "-subj",
             "/C=IT/O=Societ\u00e0 Rossi/serialNumber=TINIT-RSSMRA80A01H501U"
             "/CN=Mario Rossi"],
            cwd=cls.keys, check=True, stderr=subprocess.DEVNULL)
        cls.certificate = certificates_of(openssl(
            "crl2pkcs7", "-nocrl", "-certfile",
            os.path.join(cls.keys, "cert.pem"), "-outform", "DER"))[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.keys, ignore_errors=True)

    def sign(self, content, *options):
        return openssl("cms", "-sign", "-signer",
                       os.path.join(self.keys, "cert.pem"), "-inkey",
                       os.path.join(self.keys, "key.pem"), *options,
                       data=content)

    def envelopes(self, xml):
        """(rule, envelope, forms, signed at a time) for xml."""
        der = self.sign(xml, "-nodetach", "-binary", "-outform", "DER")
        return [
            ("DER", der, ["der"], True),
            ("DER without signed attributes",
             self.sign(xml, "-nodetach", "-binary", "-noattr", "-outform",
                       "DER"), ["der"], False),
            ("BER", self.sign(xml, "-nodetach", "-binary", "-stream",
                              "-outform", "DER"), ["ber"], True),
            ("PEM", self.sign(xml, "-nodetach", "-binary", "-outform", "PEM"),
             ["pem"], True),
            ("S/MIME opaque", self.sign(xml, "-nodetach", "-binary",
                                        "-outform", "SMIME"),
             ["smime-opaque"], True),
            ("S/MIME multipart/signed", self.sign(xml, "-outform", "SMIME"),
             ["smime-multipart"], True),
            ("Base64 text of DER", base64.encodebytes(der), ["base64", "der"],
             True),
            ("signed twice", self.sign(der, "-nodetach", "-binary",
                                       "-outform", "DER"), ["der", "der"],
             True),
            ("plain XML in a .p7m", xml, ["xml"], None),
        ]

    def test_every_form_and_encoding(self):
        simple = read(corpus("official-ade-via-simevo/IT01234567890_FPR02.xml"))
        utf16 = re.sub(rb'encoding="[^"]*"', b'encoding="UTF-16"',
                       simple).decode("utf-8").encode("utf-16")
        invoices = {
            "UTF-8": simple,
            "windows-1252": read(corpus(
                "fatturaelettronica-net/IT02182030391_32.windows-1252.xml")),
            "UTF-16": utf16,
            "lotto": read(corpus(
                "official-ade-via-simevo/IT01234567890_FPA03.xml")),
            "simplified": read(corpus(
                "fatturaelettronica-net/IT01234567890_FSM10.xml")),
        }
        for encoding, xml in invoices.items():
            for rule, envelope, forms, timed in self.envelopes(xml):
                # S/MIME's canonical text turns every LF byte into CR LF,
                # which UTF-16 text does not survive; and Base64 text or
                # plain XML where an envelope might stand is taken as XML
                # only in UTF-8.
                if encoding == "UTF-16" and forms[-1] in ("smime-multipart",
                                                          "xml"):
                    continue
                with self.subTest(invoice=encoding, envelope=rule):
                    record = self.record(
                        lambda: write(self.in_work("f.xml.p7m"), envelope),
                        ["f.xml.p7m"])
                    self.assertEqual(record["outcome"], "done")
                    layers = record["envelope"]["layers"]
                    self.assertEqual([layer["form"] for layer in layers],
                                     forms)
                    for layer in layers:
                        if layer["form"] in ("xml", "base64"):
                            self.assertEqual(layer["signers"], [])
                            continue
                        (signer,) = layer["signers"]
                        self.assertEqual(
                            (signer["subject"], signer["serial_number"],
                             signer["not_before"], signer["not_after"]),
                            self.certificate)
                        self.assertEqual(signer["issuer"], signer["subject"])
                        self.assertEqual(signer["fiscal_code"],
                                         "RSSMRA80A01H501U")
                        self.assertIsNone(signer["vat_number"])
                        self.assertEqual(signer["signing_time"] is not None,
                                         timed)
                    self.assertEqual(record["invoice"],
                                     invoice_of(read(self.in_work("f.xml"))))
                    self.assertEqual(record["invoice"], invoice_of(xml))

    def test_a_plain_utf16_invoice(self):
        xml = re.sub(rb'encoding="[^"]*"', b'encoding="UTF-16"', read(corpus(
            "official-ade-via-simevo/IT01234567890_FPR01.xml")))
        xml = xml.decode("utf-8").encode("utf-16")
        record = self.record(lambda: write(self.in_work("f.xml"), xml),
                             ["f.xml"])
        self.assertEqual(record["invoice"], invoice_of(xml))
        self.assertIsNone(record["envelope"])


# ----------------------------------------------- every way a run ends

SAMPLE = os.path.join("examples", "IT01234567890_00001.xml")


class OutcomeTest(RecordTest):

    def sample(self, name="x.xml"):
        return lambda: shutil.copy(os.path.join(SOURCE, SAMPLE),
                                   self.in_work(name))

    def settings(self, text, then=None):
        """Writes the settings file in the scratch folder, then then()."""
        def setup():
            write(os.path.join(self.base, "q.ini"), "[Opzioni]\n" + text)
            os.makedirs(os.path.join(self.base, "archivio"))
            (then or self.sample())()
        return setup

    def ini(self):
        return {"QUILLOVAR_INI": os.path.join(self.base, "q.ini")}

    def test_each_outcome(self):
        fake_opener = os.path.join(self.base, "bin")

        def with_opener():
            self.sample()()
            write(os.path.join(fake_opener, "xdg-open"), "#!/bin/sh\n")
            os.chmod(os.path.join(fake_opener, "xdg-open"), 0o755)

        def folder_in_the_way():
            self.sample()()
            os.makedirs(os.path.join(self.base, "archivio", "x.xml"))

        cases = [
            # (rule, setup, args, env, outcome, code)
            ("nothing named", self.sample(), [], None, "usage", 1),
            ("help", self.sample(), ["--help"], None, "help", 0),
            ("version", self.sample(), ["--version"], None, "version", 0),
            ("no file named", self.sample(), ["nope.xml"], None,
             "not_found", 2),
            ("switches only", self.sample(), ["/r"], None, "not_found", 2),
            ("neither .xml nor .p7m", self.sample("x.txt"), ["x.txt"], None,
             "wrong_kind", 4),
            ("/s without Destinazione", self.settings("Sposta=1\n"),
             ["x.xml"], "ini", "no_destination", 3),
            ("a move that fails", self.settings(
                "Sposta=1\nDestinazione=../archivio\n", folder_in_the_way),
             ["x.xml"], "ini", "move_failed", 5),
            ("no opener", self.sample(), ["/a", "x.xml"],
             {"PATH": "/nonexistent"}, "opener_failed", 6),
            ("not an invoice, renamed",
             lambda: write(self.in_work("x.xml"), "<a/>"), ["/r", "x.xml"],
             None, "rename_failed", 7),
            ("not an invoice", lambda: write(self.in_work("x.xml"), "<a/>"),
             ["x.xml"], None, "not_an_invoice", 0),
            ("an error report",
             lambda: write(self.in_work("x.xml"), "<a>\n</b>"), ["x.xml"],
             None, "error", 1),
            ("moved, renamed, viewed and opened", lambda: (
                self.settings("Destinazione=" +
                              os.path.join(self.base, "archivio") + "\n",
                              with_opener)()),
             ["/s", "/r", "/v", "/a", "x.xml", "extra"],
             {"PATH": fake_opener, **self.ini()}, "done", 0),
        ]
        for rule, setup, args, env, outcome, code in cases:
            with self.subTest(rule):
                if env == "ini":
                    env = self.ini()
                record = self.record(setup, args, env)
                self.assertEqual((record["outcome"], record["exit_code"]),
                                 (outcome, code))
                self.assertEqual(record["error"] is not None,
                                 outcome == "error")

        # What the last case did, named.
        archive = os.path.join(self.base, "archivio")
        renamed = os.path.join(archive,
                               "x Rossi Srl 2019-05-23 12-2019")
        self.assertEqual(record["moved"],
                         {"from": self.in_work("x.xml"),
                          "to": os.path.join(archive, "x.xml")})
        self.assertEqual(record["xml_file"],
                         {"path": os.path.join(archive, "x.xml"),
                          "written": False, "renamed_to": renamed + ".xml"})
        self.assertEqual(record["attachment_folder"], renamed)
        self.assertEqual(record["view_page"], renamed + ".html")
        self.assertEqual(record["opened"], renamed + ".html")
        self.assertEqual(record["ignored_arguments"], ["extra"])
        self.assertEqual(record["options"], {"move": True, "rename": True,
                                             "view": True, "open": True})

    def test_the_parse_errors_line(self):
        record = self.record(
            lambda: write(self.in_work("x.xml"), "<a>\n\n</b>"), ["x.xml"])
        self.assertEqual(record["error"]["kind"], "EDOMParseError")
        self.assertEqual(record["error"]["line"], 3)
        self.assertEqual(record["error"]["message"],
                         "mismatched tag\nLine: 3\n</b>")

    def test_an_attachment_that_is_not_base64(self):
        xml = read(os.path.join(SOURCE, SAMPLE)).replace(
            b"<Attachment>", b"<Attachment>***", 1)
        record = self.record(lambda: write(self.in_work("x.xml"), xml),
                             ["x.xml"])
        self.assertEqual(record["outcome"], "done")
        self.assertEqual([(a["outcome"], a["path"] is None)
                          for a in record["attachments"]],
                         [("not_base64", True), ("written", False)])
        self.assertEqual(record["messages"], [
            "L'allegato 1 non \u00e8 codificato Base64 correttamente."])

    def test_a_register_that_cannot_be_written(self):
        record = self.record(
            self.settings("Registro=missing/registro.csv\n"), ["x.xml"],
            self.ini())
        self.assertEqual((record["outcome"], record["exit_code"]),
                         ("error", 1))
        self.assertEqual(record["error"]["kind"], "ERegisterError")
        self.assertEqual(record["register"]["appended"], False)
        self.assertEqual(record["register"]["error"], record["error"])
        # The invoice's files are in place all the same.
        self.assertTrue(os.path.isfile(self.in_work("x/fattura.pdf")))

    def test_a_register_line_per_run_that_reaches_the_invoice_step(self):
        self.fresh(self.settings("Registro=registro.csv\n"))
        for args in (["x.xml"], ["--json", "x.xml"], ["nope.xml"], ["x.txt"],
                     ["/r", "x.xml"]):
            run(args, self.work, self.ini())
        with open(os.path.join(self.base, "registro.csv"), newline="",
                  encoding="utf-8") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], [
            "Data e ora", "Fattura", "Esito", "Codice di uscita", "Fornitore",
            "Partita IVA", "Tipo documento", "Numero", "Data", "Totale",
            "Divisa", "File XML", "Cartella allegati", "Allegati scritti"])
        self.assertEqual(len(rows), 4)
        renamed = self.in_work("x Rossi Srl 2019-05-23 12-2019")
        for row, name in ((rows[1], "x"), (rows[2], "x"), (rows[3], renamed)):
            self.assertRegex(row[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
            self.assertEqual(row[1:], [
                self.in_work("x.xml"), "done", "0", "Rossi Srl",
                "IT01234567890", "TD01", "12/2019", "2019-05-23", "122.00",
                "EUR", self.in_work(name + ".xml") if name == "x" else
                name + ".xml", self.in_work(name) if name == "x" else name,
                "2"])

    def test_an_input_cut_short_while_it_is_read(self):
        # SIGBUS is what reading a mapped file that another program cut short
        # raises; sent once the invoice is mapped, it stands for that.
        xml = read(os.path.join(SOURCE, SAMPLE)).replace(
            b"</FatturaElettronicaHeader>",
            b"<!-- " + b"." * 50_000_000 + b" --></FatturaElettronicaHeader>",
            1)
        self.fresh(lambda: write(self.in_work("x.xml"), xml))
        process = subprocess.Popen([QUILLOVAR, "--json", "x.xml"],
                                   cwd=self.work, env=environment(),
                                   stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        maps = f"/proc/{process.pid}/maps"
        mapped = False
        while process.poll() is None and not mapped:
            try:
                with open(maps) as f:
                    mapped = self.in_work("x.xml") in f.read()
            except OSError:
                break
        if mapped:
            process.send_signal(signal.SIGBUS)
        out, err = process.communicate()
        if not mapped or process.returncode == 0:
            self.skipTest("the run ended before its input was seen mapped")
        self.assertEqual(process.returncode, 1)
        self.assertEqual(err.decode(), "Exception EReadError in module "
                         "quillovar at 00000000.\nA file was cut short while "
                         "it was being read.\n\n")
        self.assertEqual(out.count(b"\n"), 1)
        record = json.loads(out)
        self.validate(record)
        self.assertEqual((record["outcome"], record["exit_code"],
                          record["error"]["kind"]), ("error", 1, "EReadError"))
        self.assertEqual(record["file"], "x.xml")

    def test_a_record_that_cannot_be_written(self):
        self.fresh(self.sample())
        with open("/dev/full", "wb") as full:
            r = run(["--json", "x.xml"], self.work, stdout=full)
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.decode().startswith(
            "Exception EInOutError in module quillovar at 00000000.\n"))


def main():
    global QUILLOVAR, SOURCE, VALIDATOR
    QUILLOVAR, SOURCE = map(os.path.abspath, sys.argv[1:3])
    with open(os.path.join(SOURCE, "data",
                           "quillovar-record.schema.json")) as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    VALIDATOR = Draft202012Validator(schema)
    # The validator must refuse what the schema forbids, or it proves
    # nothing.
    assert not VALIDATOR.is_valid({"schema_version": 1})
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
