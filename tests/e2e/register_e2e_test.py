#!/usr/bin/python3
"""The register (Registro) of the built program under many runs at once and
under kills: every line whole, one per run that completed, read back with
Python's csv module as a spreadsheet would read the file.

    register_e2e_test.py QUILLOVAR SOURCE_DIR [unittest options]
"""

import concurrent.futures
import csv
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

QUILLOVAR = None
SOURCE = None

HEADER = ["Data e ora", "Fattura", "Esito", "Codice di uscita", "Fornitore",
          "Partita IVA", "Tipo documento", "Numero", "Data", "Totale",
          "Divisa", "File XML", "Cartella allegati", "Allegati scritti"]


def sample():
    with open(os.path.join(SOURCE, "examples", "IT01234567890_00001.xml"),
              "rb") as f:
        return f.read()


class RegisterTest(unittest.TestCase):

    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="quillovar-register-")
        self.register = os.path.join(self.base, "registro.csv")
        self.ini = os.path.join(self.base, "q.ini")
        with open(self.ini, "w") as f:
            f.write("[Opzioni]\nRegistro=registro.csv\n")
        self.env = dict(os.environ, QUILLOVAR_INI=self.ini,
                        XDG_CONFIG_HOME="/nonexistent/quillovar-tests")

    def tearDown(self):
        shutil.rmtree(self.base, ignore_errors=True)

    def invoice(self, name, xml=None):
        path = os.path.join(self.base, name)
        with open(path, "wb") as f:
            f.write(xml or sample())
        return path

    def start(self, name):
        return subprocess.Popen([QUILLOVAR, name], cwd=self.base,
                                env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def rows(self):
        with open(self.register, newline="", encoding="utf-8") as f:
            return list(csv.reader(f))

    def test_many_runs_at_once_some_killed(self):
        runs, at_once = 200, 8
        names = [f"inv-{n}.xml" for n in range(runs)]
        # Padded so that a run lasts some milliseconds, with its register
        # line at the end: a kill can land anywhere in it.
        padded = sample().replace(
            b"</FatturaElettronicaHeader>",
            b"<!-- " + b"." * 3_000_000 + b" --></FatturaElettronicaHeader>", 1)
        first = self.invoice(names[0], padded)
        for name in names[1:]:
            os.link(first, os.path.join(self.base, name))  # only read
        started = time.monotonic()
        subprocess.run([QUILLOVAR, names[0]], cwd=self.base, env=self.env,
                       check=True)
        lasts = time.monotonic() - started
        os.unlink(self.register)
        rng = random.Random(20261213)
        # About one run in three is killed after a random moment, from its
        # start to after it would have ended.
        kill_after = [rng.uniform(0, 1.5 * lasts) if rng.random() < 0.35
                      else None for _ in names]

        def one(n):
            process = self.start(names[n])
            if kill_after[n] is not None:
                time.sleep(kill_after[n])
                process.send_signal(signal.SIGKILL)
            return process.wait()

        with concurrent.futures.ThreadPoolExecutor(at_once) as pool:
            codes = list(pool.map(one, range(runs)))
        completed = {names[n] for n in range(runs) if codes[n] == 0}
        killed = {names[n] for n in range(runs) if codes[n] == -signal.SIGKILL}
        self.assertEqual(len(completed) + len(killed), runs, codes)

        rows = self.rows()
        self.assertEqual(rows[0], HEADER)
        seen = {}
        for row in rows[1:]:
            self.assertEqual(len(row), len(HEADER), row)
            self.assertRegex(row[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
            name = os.path.basename(row[1])
            self.assertEqual(row[2:], [
                "done", "0", "Rossi Srl", "IT01234567890", "TD01", "12/2019",
                "2019-05-23", "122.00", "EUR",
                os.path.join(self.base, name),
                os.path.join(self.base, name[:-len(".xml")]), "2"])
            seen[name] = seen.get(name, 0) + 1
        # One line for each run that completed; a run killed after its line
        # was written may have one too, never more.
        self.assertEqual({n for n in completed if seen.get(n) != 1}, set())
        self.assertEqual({n for n, count in seen.items() if count > 1}, set())
        self.assertLessEqual(set(seen), completed | killed)
        with open(self.register, "rb") as f:
            self.assertTrue(f.read().endswith(b"\r\n"))
        print(f"register: {runs} runs, {at_once} at a time: "
              f"{len(completed)} completed, {len(killed)} killed, "
              f"{len(rows) - 1} lines, "
              f"{len(set(seen) & killed)} of them from killed runs",
              file=sys.stderr)

    def test_a_line_cut_short_by_a_kill_is_dropped(self):
        name = "x.xml"
        self.invoice(name)
        whole = subprocess.run([QUILLOVAR, name], cwd=self.base, env=self.env)
        self.assertEqual(whole.returncode, 0)
        with open(self.register, "rb") as f:
            first = f.read()
        header, line = first.split(b"\r\n")[:2]
        for rule, left in (
                ("half a line after whole ones",
                 first + line[:len(line) // 2]),
                # A quoted line break is LF alone: only CR LF ends a line.
                ("half a line up to a line break inside a field",
                 first + b'2020-01-01 00:00:00,"a\nb'),
                ("half of the header", header[:7]),
                ("a tail longer than one read",
                 first + b"x" * 10000)):
            with self.subTest(rule):
                with open(self.register, "wb") as f:
                    f.write(left)
                done = subprocess.run([QUILLOVAR, name], cwd=self.base,
                                      env=self.env)
                self.assertEqual(done.returncode, 0)
                rows = self.rows()
                self.assertEqual(rows[0], HEADER)
                self.assertEqual([row[1:] for row in rows[1:]],
                                 [rows[-1][1:]] * (len(rows) - 1))
                self.assertEqual(len(rows), 2 if left.startswith(header[:7])
                                 and b"\r\n" not in left else 3)

    def test_fields_a_spreadsheet_reads_back(self):
        supplier = 'Rossi, "Bianchi"\nSrl'
        xml = sample().replace(
            b"<Denominazione>Rossi Srl</Denominazione>",
            b"<Denominazione>" + supplier.replace('"', "&quot;").encode() +
            b"</Denominazione>", 1).replace(
                b"<ImportoTotaleDocumento>122.00",
                b"<ImportoTotaleDocumento>=1+1", 1)
        self.invoice("x.xml", xml)
        subprocess.run([QUILLOVAR, "x.xml"], cwd=self.base, env=self.env,
                       check=True)
        (row,) = self.rows()[1:]
        self.assertEqual(row[4], supplier)
        # A formula from a stranger's invoice stays a text.
        self.assertEqual(row[9], "'=1+1")


def main():
    global QUILLOVAR, SOURCE
    QUILLOVAR, SOURCE = map(os.path.abspath, sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
