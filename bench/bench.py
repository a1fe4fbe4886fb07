#!/usr/bin/python3
"""Times quillovar against the tools a Linux user would otherwise script for
the same job, and against floors that only read and write the input back.

Run it through bench/run, which installs what is missing and builds the
program. Steps:

  1. generate the invoices and envelopes (gen_invoices.py, cached in out/data);
  2. run every tool once on every case in a scratch folder and check its
     output files byte for byte (quillovar against the generator's own files,
     every other tool against quillovar's);
  3. time every tool that passed with hyperfine, and take peak RSS with
     /usr/bin/time -v;
  4. run the DecodeBase64 micro-benchmark;
  5. print the tables, write out/results.md and out/results.json.

Exit code 0 when every check passed, 1 when quillovar failed on a case or any
tool wrote other bytes than quillovar (the tables say which), 2 on a usage or
setup error. A peer that fails (xmlstarlet cannot read a 60 MB text node) is
reported but does not fail the run; neither does a missed target.
"""

import argparse
import datetime
import filecmp
import json
import os
import platform
import shlex
import shutil
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
OUT = os.path.join(BENCH, "out")
DATA = os.path.join(OUT, "data")
WORK = os.path.join(OUT, "work")
PEERS = os.path.join(BENCH, "peers")

FORMS = ("xml", "der", "ber", "b64", "pem", "smime", "multipart")
ENVELOPES = ("der", "ber", "b64", "pem", "smime", "multipart")

# Per set: (hyperfine warm-up runs per round, rounds, timed runs per round,
# peak-RSS samples, timed runs per round of quillovar and the floors). The
# check run before timing is the first RSS sample and warms the page cache.
# quillovar and the floors are what the targets compare, and they take a
# fraction of a peer's time, so they get more runs: a median of three runs
# of a huge invoice moved by a third from one run of the benchmark to the
# next on a shared machine. On the batch, peers get one timed run (see
# run_case).
PLAN = {
    "small": (1, 3, 10, 3, 20),
    "medium": (1, 3, 5, 3, 10),
    "large": (1, 2, 5, 3, 10),
    "huge": (0, 3, 1, 2, 5),
    "batch": (0, 3, 1, 1, 2),
}
QUICK_PLAN = {
    "small": (1, 2, 5, 2, 5),
    "medium": (1, 2, 3, 2, 3),
    "large": (0, 2, 2, 2, 2),
    "huge": (0, 2, 1, 1, 1),
    "batch": (0, 2, 1, 1, 1),
}

# The targets the program must meet, checked against each row they apply to.
TARGETS = {
    "small_vs_floor": 2.0,       # small signed, whole job / floor
    "small_vs_peer": 1 / 6,      # small signed, whole job / best peer
    "batch_vs_floor": 2.0,       # batch of small signed, per file / floor
    "large_speedup": 5.0,        # large signed: best peer / quillovar
    "large_mbps": 400.0,         # large signed: MB/s of input
    "huge_mbps": 450.0,          # huge, every form: MB/s of input
    "huge_rss_xml": 1.5,         # huge plain XML: peak RSS / input size
    "huge_rss_envelope": 2.5,    # huge envelope: peak RSS / input size
    "decode_gbps": 1.5,          # DecodeBase64: GB/s of Base64 text
    "json_vs_plain": 1.05,       # --json / the plain run, where timed
}


class Tool:
    """One way of doing the job (or a floor) on one input file.

    argv(file, scratch) gives the command; stdout_to, when set, names the
    file its standard output goes to (cat). kind is quillovar, peer, floor,
    view (the job with the readable view, which no target looks at) or json
    (the job with the record for scripts, held to the plain run).
    """

    def __init__(self, name, kind, argv, stdout_to=None, shell_line=None):
        self.name = name
        self.kind = kind
        self.argv = argv
        self.stdout_to = stdout_to
        self.shell_line = shell_line  # the loop body for the batch


# The summary's name for each build of quillovar measured.
BUILDS = {"quillovar": "static", "quillovar-shared": "shared (package)"}


# The sets on which the readable view is timed, and the stylesheet that both
# quillovar /v (built in) and xsltproc use.
VIEW_SETS = ("small", "large")
# The cases on which quillovar --json is timed beside the plain run: the
# record costs the summary of the invoice, the signers of an envelope and
# the JSON, and must cost little next to the job.
JSON_SETS = ("small", "large", "huge")
JSON_FORMS = ("xml", "der")
STYLESHEET = os.path.join(ROOT, "view", "quillovar.xsl")


def tools_for(form, quillovar, floor_bin, set_name, quillovar_shared=None):
    """The tools of one case: quillovar first (the static build, then the
    shared-library build of the Debian package, when given) and the floors
    right after it, so that the ratio between them is taken close together in
    time; then peers, and on the view sets the job with the view, with /v and
    with xsltproc."""
    tools = [Tool("quillovar", "quillovar", lambda f, s: [quillovar, f],
                  shell_line=lambda f: f"{shlex.quote(quillovar)} {f}")]
    if set_name in JSON_SETS and form in JSON_FORMS:
        # Right after the plain run, so that the two are timed close
        # together; its record goes to /dev/null as hyperfine's output does.
        tools.append(Tool("quillovar --json", "json",
                          lambda f, s: [quillovar, "--json", f]))
    if quillovar_shared:
        tools.append(Tool(
            "quillovar-shared", "quillovar",
            lambda f, s: [quillovar_shared, f],
            shell_line=lambda f: f"{shlex.quote(quillovar_shared)} {f}"))
    tools.append(Tool("floor.c", "floor",
                      lambda f, s: [floor_bin, f, os.path.join(s, "floor.out")],
                      shell_line=lambda f: f"{shlex.quote(floor_bin)} {f} floor.out"))
    tools.append(Tool("cat", "floor", lambda f, s: ["cat", f],
                      stdout_to=lambda s: os.path.join(s, "floor.out"),
                      shell_line=lambda f: f"cat {f} > floor.out"))
    tools.append(Tool("cp", "floor",
                      lambda f, s: ["cp", f, os.path.join(s, "floor.out")],
                      shell_line=lambda f: f"cp {f} floor.out"))
    xmlstarlet = os.path.join(PEERS, "xmlstarlet_job.sh")
    xmllint = os.path.join(PEERS, "xmllint_job.sh")
    lxml = os.path.join(PEERS, "lxml_job.py")
    if form == "xml":
        peers = [("xmlstarlet", [xmlstarlet]), ("xmllint", [xmllint])]
    else:
        peers = [("openssl+xmlstarlet", [xmlstarlet]),
                 ("openssl-nostore+xmlstarlet", [xmlstarlet, "-n"]),
                 ("openssl+xmllint", [xmllint]),
                 ("openssl-nostore+xmllint", [xmllint, "-n"])]
    peers.append(("python3+lxml" if form == "xml"
                  else "openssl-nostore+python3-lxml", [lxml]))
    for name, prefix in peers:
        tools.append(Tool(
            name, "peer",
            lambda f, s, p=prefix: p + [form, f],
            shell_line=lambda f, p=prefix: " ".join(
                shlex.quote(a) for a in p + [form]) + f" {f}"))
    if set_name in VIEW_SETS:
        tools.append(Tool("quillovar /v", "view",
                          lambda f, s: [quillovar, "/v", f]))
        tools.append(Tool("quillovar+xsltproc", "view",
                          lambda f, s: [os.path.join(PEERS, "xsltproc_view.sh"),
                                        quillovar, STYLESHEET, form, f]))
    return tools


# ---------------------------------------------------------------- helpers

def say(*parts):
    print(*parts, flush=True)


def loud(message):
    bar = "!" * 78
    say(f"\n{bar}\n!! {message}\n{bar}\n")


def input_files(set_name, form, names):
    suffix = ".xml" if form == "xml" else ".xml.p7m"
    return [os.path.join(DATA, set_name, form, n + suffix) for n in names]


def link_or_copy(src, dst):
    try:
        os.link(src, dst)
    except OSError:
        shutil.copyfile(src, dst)


def fresh_scratch(path, inputs):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    linked = []
    for src in inputs:
        dst = os.path.join(path, os.path.basename(src))
        link_or_copy(src, dst)
        linked.append(dst)
    return linked


def max_rss_kb(argv, cwd, stdout_to=None):
    """Runs argv once under /usr/bin/time -v; returns (exit code, KB, stderr)."""
    report = os.path.join(cwd, ".time-report")
    out = open(stdout_to, "wb") if stdout_to else subprocess.DEVNULL
    try:
        proc = subprocess.run(["/usr/bin/time", "-v", "-o", report] + argv,
                              cwd=cwd, stdout=out, stderr=subprocess.PIPE)
    finally:
        if stdout_to:
            out.close()
    kb = None
    if os.path.exists(report):
        with open(report) as f:
            for line in f:
                if "Maximum resident set size" in line:
                    kb = int(line.rsplit(":", 1)[1])
        os.unlink(report)
    return proc.returncode, kb, proc.stderr.decode(errors="replace")


# Files the benchmark itself leaves in a scratch folder.
OWN_FILES = {".loop.sh", ".time-report", ".hyperfine.json", "floor.out"}


def tree_files(folder, skip):
    """Relative paths of the regular files under folder, minus skip and the
    benchmark's own files."""
    found = set()
    for base, _, files in os.walk(folder):
        for name in files:
            rel = os.path.relpath(os.path.join(base, name), folder)
            if rel not in skip and rel not in OWN_FILES:
                found.add(rel)
    return found


def compare_trees(got_dir, want_dir, skip):
    """None when both folders hold the same files with the same bytes, else a
    short description of the first differences."""
    got = tree_files(got_dir, skip)
    want = tree_files(want_dir, skip)
    problems = []
    for rel in sorted(want - got):
        problems.append(f"missing {rel}")
    for rel in sorted(got - want):
        problems.append(f"extra {rel}")
    for rel in sorted(got & want):
        if not filecmp.cmp(os.path.join(got_dir, rel),
                           os.path.join(want_dir, rel), shallow=False):
            problems.append(f"differs {rel}")
    if not problems:
        return None
    more = f" (+{len(problems) - 3} more)" if len(problems) > 3 else ""
    return "; ".join(problems[:3]) + more


def build_truth(set_name, form, names):
    """The folder a correct run leaves (inputs excluded), built from the
    generator's files: the XML beside an envelope, and the attachment folders."""
    truth = os.path.join(WORK, set_name, form, ".truth")
    shutil.rmtree(truth, ignore_errors=True)
    os.makedirs(truth)
    # A multipart/signed message carries the invoice as canonical text.
    xml_dir = "xml-crlf" if form == "multipart" else "xml"
    for name in names:
        if form != "xml":
            link_or_copy(os.path.join(DATA, set_name, xml_dir, name + ".xml"),
                         os.path.join(truth, name + ".xml"))
        os.makedirs(os.path.join(truth, name))
        for att in os.listdir(os.path.join(DATA, set_name, "expected", name)):
            link_or_copy(os.path.join(DATA, set_name, "expected", name, att),
                         os.path.join(truth, name, att))
    return truth


def first_line(text, count=1):
    """The first count non-empty lines of text, joined, at most 200 characters."""
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return " / ".join(lines[:count])[:200]


# ----------------------------------------------------------- check and time

def write_loop(scratch, tool, files):
    """The batch job for one tool: a shell loop over the files, one after
    another, stopping at the first failure."""
    names = " ".join(shlex.quote(os.path.basename(f)) for f in files)
    script = os.path.join(scratch, ".loop.sh")
    body = tool.shell_line('"$f"')
    with open(script, "w") as f:
        f.write(f"cd {shlex.quote(scratch)} || exit 1\n"
                f"for f in {names}; do\n"
                f"  {body} || exit 1\n"
                f"done\n")
    return ["sh", script]


def check_tool(tool, files, scratch, reference, truth):
    """Runs the tool once. Returns (status, detail, rss_kb). status is ok,
    FAIL (non-zero exit) or MISMATCH (other bytes than the reference)."""
    batch = len(files) > 1
    if batch:
        argv = write_loop(scratch, tool, files)
        stdout_to = None
    else:
        argv = tool.argv(files[0], scratch)
        stdout_to = tool.stdout_to(scratch) if tool.stdout_to else None
    code, kb, err = max_rss_kb(argv, scratch, stdout_to)
    if code != 0:
        err = err.replace(scratch + "/", "")
        return "FAIL", f"exit {code}: {first_line(err, 2)}", kb
    skip = {os.path.basename(f) for f in files}
    if tool.kind == "view":
        # The page is checked for being there; its links differ by design
        # (xsltproc has no list of the files written), so it is left out of
        # the comparison of the rest.
        for f in files:
            name = os.path.basename(f)
            stem = name[:-len(".p7m")] if name.endswith(".p7m") else name
            page = os.path.splitext(stem)[0] + ".html"
            path = os.path.join(scratch, page)
            if not os.path.isfile(path) or os.path.getsize(path) == 0:
                return "FAIL", f"no page {page}", kb
            skip.add(page)
    if tool.kind == "floor":
        out = os.path.join(scratch, "floor.out")
        # A batch loop leaves the last file's copy.
        if not filecmp.cmp(out, files[-1], shallow=False):
            return "MISMATCH", "floor.out differs from the input", kb
        return "ok", "", kb
    against = reference if reference else truth
    problem = compare_trees(scratch, against, skip)
    if problem:
        whose = "quillovar's" if reference else "the generator's"
        return "MISMATCH", f"vs {whose} files: {problem}", kb
    return "ok", "", kb


# With --fresh-outputs every timed run starts without the outputs of the run
# before it, as the first run over an invoice does; otherwise each run
# replaces them, as running a tool twice over the same invoice does.
FRESH_OUTPUTS = False
CLEAN_OUTPUTS = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                             "clean_outputs.py")


def hyperfine(argv, scratch, stdout_to, warmup, runs, export, input_suffix):
    """One hyperfine measurement; returns (list of wall times, mean CPU time
    (user + system), error text)."""
    cmd = ["hyperfine", "-N", "--style", "none", "--warmup", str(warmup),
           "--runs", str(runs), "--export-json", export]
    if FRESH_OUTPUTS:
        clean = ["/usr/bin/python3", CLEAN_OUTPUTS, scratch, input_suffix]
        if stdout_to:
            clean.append(os.path.basename(stdout_to))
        cmd += ["--prepare", " ".join(clean)]
    if stdout_to:
        cmd += ["--output", stdout_to]
    cmd.append(" ".join(shlex.quote(a) for a in argv))
    proc = subprocess.run(cmd, cwd=scratch, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if proc.returncode != 0:
        return None, None, first_line(proc.stderr.decode(errors="replace"))
    with open(export) as f:
        result = json.load(f)["results"][0]
    return result["times"], result["user"] + result["system"], ""


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    if len(ordered) % 2:
        return ordered[middle]
    return (ordered[middle - 1] + ordered[middle]) / 2


def run_case(set_name, form, entry, quillovar, quillovar_shared, floor_bin, plan,
             all_batch_peers, best_small_peer):
    """Checks and times every tool on one (set, form). Returns result rows.

    The machine is shared, so load comes and goes. Each tool's timed runs are
    split into rounds and the rounds go round the tools (quillovar, floors,
    peers, quillovar, ...), so that a burst of outside load falls on several
    tools rather than on one; the median is taken over all of a tool's runs."""
    names = entry["names"]
    files_src = input_files(set_name, form, names)
    input_bytes = entry["bytes"][form]
    truth = build_truth(set_name, form, names)
    case_dir = os.path.join(WORK, set_name, form)
    batch = set_name == "batch"
    warmup, rounds, runs_per_round, rss_samples, own_runs_per_round = plan
    rows = []
    # (row, tool, argv, scratch, stdout_to, rss list, wall times, CPU times)
    timed = []
    reference = None
    for tool in tools_for(form, quillovar, floor_bin, set_name,
                          quillovar_shared):
        if (batch and tool.kind == "peer" and not all_batch_peers
                and tool.name != best_small_peer):
            continue
        scratch = os.path.join(case_dir, tool.name)
        files = fresh_scratch(scratch, files_src)
        row = {"set": set_name, "form": form, "tool": tool.name,
               "kind": tool.kind, "files": len(files),
               "input_bytes": input_bytes}
        rows.append(row)
        # Every build of quillovar is checked against the generator's files.
        status, detail, kb = check_tool(
            tool, files, scratch,
            None if tool.kind == "quillovar" else reference, truth)
        if tool.kind == "quillovar" and status == "ok" and reference is None:
            reference = scratch
        row.update(status=status, detail=detail)
        if status != "ok":
            say(f"  {tool.name:30s} {status}: {detail}")
            if status == "MISMATCH":
                loud(f"{set_name}/{form}: {tool.name} wrote other bytes: {detail}")
        if status == "FAIL":
            continue
        if batch:
            argv = write_loop(scratch, tool, files)
            stdout_to = None
        else:
            argv = tool.argv(files[0], scratch)
            stdout_to = tool.stdout_to(scratch) if tool.stdout_to else None
        timed.append((row, tool, argv, scratch, stdout_to, [kb] if kb else [],
                      [], []))

    for round_number in range(rounds):
        for row, tool, argv, scratch, stdout_to, rss, times, cpu in timed:
            if row["status"] == "FAIL":
                continue
            if batch and tool.kind == "peer" and round_number > 0:
                continue  # A batch of a peer takes half a minute: one run.
            export = os.path.join(scratch, ".hyperfine.json")
            runs = runs_per_round if tool.kind == "peer" else own_runs_per_round
            got, cpu_mean, err = hyperfine(
                argv, scratch, stdout_to, warmup, runs, export,
                ".xml" if form == "xml" else ".p7m")
            if got is None:
                row.update(status="FAIL", detail=f"hyperfine: {err}")
                say(f"  {tool.name:30s} FAIL under hyperfine: {err}")
                continue
            times.extend(got)
            cpu.extend([cpu_mean] * len(got))

    for row, tool, argv, scratch, stdout_to, rss, times, cpu in timed:
        if row["status"] == "FAIL" or not times:
            continue
        samples = 1 if batch and tool.kind == "peer" else rss_samples
        for _ in range(samples - len(rss)):
            _, kb, _ = max_rss_kb(argv, scratch, stdout_to)
            if kb:
                rss.append(kb)
        row.update(median=median(times), min=min(times),
                   max=max(times), runs=len(times), cpu=sum(cpu) / len(cpu),
                   rss_kb=max(rss) if rss else None)
        say(f"  {tool.name:30s} {row['status']:8s} "
            f"median {fmt_time(row['median'])}"
            f"  {fmt_mbps(input_bytes, row['median'])} MB/s"
            f"  RSS {fmt_rss(row['rss_kb'])}  ({len(times)} runs)")
    return rows


# --------------------------------------------------------------- formatting

def fmt_time(seconds):
    if seconds is None:
        return "-"
    if seconds < 1:
        return f"{seconds * 1000:.2f} ms"
    return f"{seconds:.3f} s"


def fmt_mbps(nbytes, seconds):
    if not seconds:
        return "-"
    return f"{nbytes / 1e6 / seconds:.0f}"


def fmt_rss(kb):
    if kb is None:
        return "-"
    return f"{kb / 1024:.1f} MiB"


def fmt_size(nbytes):
    if nbytes >= 1e6:
        return f"{nbytes / 1e6:.1f} MB"
    return f"{nbytes / 1e3:.1f} KB"


def verdict(ok):
    if ok is None:
        return "n/a"
    return "pass" if ok else "FAIL"


def summarize(rows):
    """One summary per (set, form) and build of quillovar: that build against
    the best peer and the floor, with the targets that apply."""
    cases = {}
    for row in rows:
        cases.setdefault((row["set"], row["form"]), []).append(row)
    summaries = []
    for (set_name, form), case in cases.items():
        timed = [r for r in case if r.get("median") and r["status"] == "ok"]
        peers = [r for r in timed if r["kind"] == "peer"]
        best = min(peers, key=lambda r: r["median"]) if peers else None
        floor = next((r for r in timed if r["tool"] == "floor.c"), None)
        builds = [r for r in case if r["kind"] == "quillovar"] or [None]
        for q in builds:
            summaries.append(summarize_build(set_name, form, case, q, best,
                                             floor))
    return summaries


def summarize_build(set_name, form, case, q, best, floor):
    """The summary of one build of quillovar (row q) in one case."""
    files = case[0]["files"]
    s = {"set": set_name, "form": form, "files": files,
         "build": BUILDS.get(q["tool"], q["tool"]) if q else "-",
         "input_bytes": case[0]["input_bytes"],
         "q_status": q["status"] if q else "missing",
         "q_detail": q["detail"] if q else ""}
    q_ok = q is not None and q["status"] == "ok" and q.get("median")
    if q_ok:
        s["q_median"] = q["median"]
        s["q_mbps"] = s["input_bytes"] / 1e6 / q["median"]
        s["q_rss_kb"] = q.get("rss_kb")
    if best:
        s["best_peer"] = best["tool"]
        s["best_median"] = best["median"]
    if floor:
        s["floor_median"] = floor["median"]
    if q_ok and best:
        s["speedup"] = best["median"] / q["median"]
    if q_ok and floor:
        s["vs_floor"] = q["median"] / floor["median"]
        if q.get("cpu") and floor.get("cpu"):
            s["cpu_vs_floor"] = q["cpu"] / floor["cpu"]
    s["targets"] = targets_for(s, q_ok)
    return s


def targets_for(s, q_ok):
    """[(label, pass/FAIL/n/a)] for the targets that apply to this row."""
    t = []
    signed = s["form"] in ENVELOPES

    def check(label, value, ok):
        t.append((label, verdict(ok(value) if q_ok and value is not None
                                 else None)))

    if s["build"] == BUILDS["quillovar-shared"]:
        # The package trades the static build's start-up speed for library
        # updates; what it must keep is its lead over the peers.
        if s["set"] == "small" and signed:
            check("<= 1/6 of best peer", s.get("speedup"),
                  lambda v: 1 / v <= TARGETS["small_vs_peer"])
        return t
    if s["set"] == "small" and signed:
        check(f"<= {TARGETS['small_vs_floor']:.1f}x floor",
              s.get("vs_floor"), lambda v: v <= TARGETS["small_vs_floor"])
        check("<= 1/6 of best peer", s.get("speedup"),
              lambda v: 1 / v <= TARGETS["small_vs_peer"])
    if s["set"] == "batch" and signed:
        check(f"<= {TARGETS['batch_vs_floor']:.1f}x floor per file",
              s.get("vs_floor"), lambda v: v <= TARGETS["batch_vs_floor"])
    if s["set"] == "large" and signed:
        check(f">= {TARGETS['large_speedup']:.0f}x faster than best peer",
              s.get("speedup"), lambda v: v >= TARGETS["large_speedup"])
        check(f">= {TARGETS['large_mbps']:.0f} MB/s", s.get("q_mbps"),
              lambda v: v >= TARGETS["large_mbps"])
    if s["set"] == "huge":
        check(f">= {TARGETS['huge_mbps']:.0f} MB/s", s.get("q_mbps"),
              lambda v: v >= TARGETS["huge_mbps"])
        limit = TARGETS["huge_rss_envelope" if signed else "huge_rss_xml"]
        rss = s.get("q_rss_kb")
        check(f"RSS <= {limit}x input",
              rss * 1024 / s["input_bytes"] if rss else None,
              lambda v: v <= limit)
    return t


def per_file(seconds, files):
    return None if seconds is None else seconds / files


def summary_table(summaries):
    head = ("| set | form | build | input | quillovar | MB/s | peak RSS | "
            "best peer | peer time | peer / q | floor.c | q / floor | "
            "CPU q / floor | targets |")
    lines = [head, "|" + "---|" * 14]
    for s in summaries:
        files = s["files"]
        label = s["set"] if files == 1 else f"{s['set']} ({files}, per file)"
        size = fmt_size(s["input_bytes"] / files)
        if "q_median" in s:
            q_time = fmt_time(per_file(s["q_median"], files))
            mbps = f"{s['q_mbps']:.0f}"
            rss = fmt_rss(s.get("q_rss_kb"))
        else:
            q_time = f"**{s['q_status']}**"
            mbps = rss = "-"
        peer = s.get("best_peer", "-")
        peer_time = fmt_time(per_file(s.get("best_median"), files))
        speedup = f"{s['speedup']:.1f}x" if "speedup" in s else "-"
        floor = fmt_time(per_file(s.get("floor_median"), files))
        vs_floor = f"{s['vs_floor']:.2f}x" if "vs_floor" in s else "-"
        cpu_floor = (f"{s['cpu_vs_floor']:.2f}x" if "cpu_vs_floor" in s
                     else "-")
        targets = ", ".join(f"{label_} {v}" for label_, v in s["targets"]) or ""
        lines.append(f"| {label} | {s['form']} | {s['build']} | {size} | "
                     f"{q_time} | {mbps} | "
                     f"{rss} | {peer} | {peer_time} | {speedup} | {floor} | "
                     f"{vs_floor} | {cpu_floor} | {targets} |")
    return "\n".join(lines)


def view_table(rows):
    """The readable view: the job without it, with /v, and with xsltproc
    after quillovar, per (set, form) where it was timed."""
    lines = ["| set | form | input | quillovar | quillovar /v | "
             "quillovar+xsltproc | xsltproc / v |", "|" + "---|" * 7]
    cases = {}
    for r in rows:
        cases.setdefault((r["set"], r["form"]), {})[r["tool"]] = r
    for (set_name, form), tools in cases.items():
        v = tools.get("quillovar /v")
        if v is None:
            continue
        x = tools.get("quillovar+xsltproc")
        q = tools.get("quillovar")

        def cell(r):
            if r is None:
                return "-"
            if r["status"] != "ok" or not r.get("median"):
                return f"**{r['status']}**"
            return fmt_time(r["median"])
        ratio = "-"
        if (v.get("median") and x and x["status"] == "ok" and x.get("median")
                and v["status"] == "ok"):
            ratio = f"{x['median'] / v['median']:.1f}x"
        lines.append(f"| {set_name} | {form} | {fmt_size(v['input_bytes'])} | "
                     f"{cell(q)} | {cell(v)} | {cell(x)} | {ratio} |")
    return "\n".join(lines) if len(lines) > 2 else None


def json_table(rows):
    """quillovar --json beside the plain run, per (set, form) where it was
    timed, with the target."""
    limit = TARGETS["json_vs_plain"]
    lines = ["| set | form | input | quillovar | quillovar --json | "
             "--json / plain | CPU --json / plain | target |",
             "|" + "---|" * 8]
    cases = {}
    for r in rows:
        cases.setdefault((r["set"], r["form"]), {})[r["tool"]] = r
    for (set_name, form), tools in cases.items():
        j = tools.get("quillovar --json")
        q = tools.get("quillovar")
        if j is None or q is None:
            continue
        timed = all(r["status"] == "ok" and r.get("median") for r in (j, q))

        def cell(r):
            if r["status"] != "ok" or not r.get("median"):
                return f"**{r['status']}**"
            return fmt_time(r["median"])
        ratio = cpu = "-"
        target = f"<= {limit:.2f}x n/a"
        if timed:
            value = j["median"] / q["median"]
            ratio = f"{value:.3f}x"
            if j.get("cpu") and q.get("cpu"):
                cpu = f"{j['cpu'] / q['cpu']:.3f}x"
            target = f"<= {limit:.2f}x {verdict(value <= limit)}"
        lines.append(f"| {set_name} | {form} | {fmt_size(j['input_bytes'])} | "
                     f"{cell(q)} | {cell(j)} | {ratio} | {cpu} | {target} |")
    return "\n".join(lines) if len(lines) > 2 else None


def detail_table(rows):
    lines = ["| set | form | tool | status | median | per file | MB/s | "
             "CPU | peak RSS | runs |", "|" + "---|" * 10]
    for r in rows:
        status = r["status"] if r["status"] == "ok" else f"**{r['status']}**"
        if r["detail"]:
            status += f" ({r['detail'][:90]})"
        med = r.get("median")
        pf = fmt_time(per_file(med, r["files"])) if r["files"] > 1 else ""
        lines.append(
            f"| {r['set']} | {r['form']} | {r['tool']} | {status} | "
            f"{fmt_time(med)} | {pf} | {fmt_mbps(r['input_bytes'], med)} | "
            f"{fmt_time(r.get('cpu'))} | {fmt_rss(r.get('rss_kb'))} | "
            f"{r.get('runs', '-')} |")
    return "\n".join(lines)


# ------------------------------------------------------------ micro-benchmark

def run_micro(build_dir, quick):
    """Builds and runs decode_base64_bench; returns its results or an error."""
    target = "decode_base64_bench"
    binary = None
    # Prefer the project's own build when the top-level CMakeLists.txt
    # includes bench/, else a small wrapper project over text/ and bench/.
    has_target = subprocess.run(
        ["cmake", "--build", build_dir, "--target", "help"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if target in has_target.stdout:
        built = subprocess.run(["cmake", "--build", build_dir, "--target",
                                target, "-j2"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
        if built.returncode != 0:
            return {"error": first_line(built.stderr)}
        binary = os.path.join(build_dir, "bench", target)
    else:
        src = os.path.join(OUT, "micro-src")
        build = os.path.join(OUT, "micro-build")
        os.makedirs(src, exist_ok=True)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write(f"""cmake_minimum_required(VERSION 3.25)
project(quillovar_micro LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(QUILLOVAR_TESTS OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)
include_directories("{ROOT}")
add_subdirectory("{ROOT}/text" text)
add_subdirectory("{ROOT}/bench" bench)
""")
        for step in (["cmake", "-S", src, "-B", build,
                      "-DCMAKE_BUILD_TYPE=Release"],
                     ["cmake", "--build", build, "--target", target, "-j2"]):
            done = subprocess.run(step, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                return {"error": first_line(done.stderr)}
        binary = os.path.join(build, "bench", target)
    if not os.path.exists(binary):
        return {"error": "decode_base64_bench was not built "
                         "(is libbenchmark-dev installed?)"}
    min_time = "0.2" if quick else "0.5"
    proc = subprocess.run([binary, "--benchmark_format=json",
                           f"--benchmark_min_time={min_time}",
                           "--benchmark_repetitions=3",
                           "--benchmark_report_aggregates_only=true"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True)
    if proc.returncode != 0:
        return {"error": f"decode_base64_bench exit {proc.returncode}"}
    report = json.loads(proc.stdout)
    results = []
    for b in report["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        results.append({"name": b["run_name"],
                        "gbps": b["bytes_per_second"] / 1e9})
    return {"results": results}


def micro_table(micro):
    if "error" in micro:
        return f"DecodeBase64 micro-benchmark: **not run** ({micro['error']})"
    lines = ["| benchmark (median of 3) | GB/s of Base64 text | target |",
             "|---|---|---|"]
    for r in micro["results"]:
        target = ""
        if r["name"] == "BM_DecodeBase64/4194304":
            target = (f">= {TARGETS['decode_gbps']} GB/s "
                      f"{verdict(r['gbps'] >= TARGETS['decode_gbps'])}")
        lines.append(f"| {r['name']} | {r['gbps']:.2f} | {target} |")
    return "\n".join(lines)


# --------------------------------------------------------------------- main

def load_average():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "unknown"


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return (f"{os.cpu_count()} cores (nproc {len(os.sched_getaffinity(0))}), "
            f"{model}, {platform.system()} {platform.release()}, "
            f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M UTC}")


def tool_versions():
    versions = {}
    for name, cmd in (("", ["hyperfine", "--version"]),
                      ("openssl", ["openssl", "version"]),
                      ("xmlstarlet", ["xmlstarlet", "--version"]),
                      ("xmllint", ["xmllint", "--version"]),
                      ("python3-lxml", ["/usr/bin/python3", "-c",
                                        "import lxml; print(lxml.__version__)"])):
        try:
            p = subprocess.run(cmd, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
            versions[name] = first_line(p.stdout)
        except OSError:
            versions[name] = "missing"
    try:
        commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short",
                                 "HEAD"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True).stdout
        # The results this command writes into bench/README.md are no
        # change to what was measured (a run of each mode, one after the
        # other, would otherwise mark the second).
        dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain",
                                "--untracked-files=no", "--", ".",
                                ":(exclude)bench/README.md"],
                               stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True).stdout
        versions["quillovar commit"] = (commit.strip() or "unknown") + (
            " with uncommitted changes" if dirty.strip() else "")
    except OSError:
        pass
    return versions


README_BEGIN = "<!-- results:begin (bench/run --update-readme) -->"
README_END = "<!-- results:end -->"
FRESH_README_BEGIN = ("<!-- results-fresh:begin "
                      "(bench/run --fresh-outputs --update-readme) -->")
FRESH_README_END = "<!-- results-fresh:end -->"


def update_readme(host, load_before, load_after, elapsed, quick, versions,
                  summaries, micro):
    """Replaces the text between the README's result markers."""
    path = os.path.join(BENCH, "README.md")
    with open(path) as f:
        readme = f.read()
    first, last = ((FRESH_README_BEGIN, FRESH_README_END) if FRESH_OUTPUTS
                   else (README_BEGIN, README_END))
    begin = readme.index(first) + len(first)
    end = readme.index(last)
    section = "\n".join([
        "",
        f"Machine: {host}; load average {load_before} before the run, "
        f"{load_after} after. The run took {elapsed / 60:.1f} min"
        f"{' (--quick)' if quick else ''}.",
        "",
        "Versions: " + ", ".join(f"{k} {v}".strip()
                                 for k, v in versions.items()) + ".",
        "",
        summary_table(summaries),
        "",
        micro_table(micro),
        ""])
    with open(path, "w") as f:
        f.write(readme[:begin] + section + readme[end:])


def main():
    parser = argparse.ArgumentParser(
        description="Benchmark quillovar against its peers and floors.")
    parser.add_argument("--quillovar", required=True,
                        help="the quillovar executable to measure")
    parser.add_argument("--quillovar-shared",
                        help="also measure this build of quillovar: the one "
                             "the Debian package ships, linked with the "
                             "system's shared libcrypto and Expat")
    parser.add_argument("--build-dir", required=True,
                        help="the CMake build folder quillovar was built in")
    parser.add_argument("--sets", default="small,medium,large,huge,batch",
                        help="comma-separated subset of "
                             "small,medium,large,huge,batch")
    parser.add_argument("--forms", default=",".join(FORMS),
                        help="comma-separated subset of "
                             "xml,der,ber,b64,pem,smime,multipart")
    parser.add_argument("--quick", action="store_true",
                        help="fewer runs and no peers on the batch, for a "
                             "first look (noisier)")
    parser.add_argument("--all-batch-peers", action="store_true",
                        help="time every peer on the batch, not only the "
                             "best peer of the small case (slow)")
    parser.add_argument("--no-micro", action="store_true",
                        help="skip the DecodeBase64 micro-benchmark")
    parser.add_argument("--keep-work", action="store_true",
                        help="keep the scratch folders under out/work")
    parser.add_argument("--fresh-outputs", action="store_true",
                        help="remove each tool's outputs before every timed "
                             "run: the first run over an invoice, rather "
                             "than a run that replaces earlier outputs")
    parser.add_argument("--update-readme", action="store_true",
                        help="put the summary into bench/README.md "
                             "(its Latest results section)")
    args = parser.parse_args()
    global FRESH_OUTPUTS
    FRESH_OUTPUTS = args.fresh_outputs

    sets = [s for s in args.sets.split(",") if s]
    forms = [f for f in args.forms.split(",") if f]
    for s in sets:
        if s not in PLAN:
            parser.error(f"unknown set {s}")
    for f in forms:
        if f not in FORMS:
            parser.error(f"unknown form {f}")
    plan_of = QUICK_PLAN if args.quick else PLAN
    started = time.monotonic()
    load_before = load_average()

    gen = subprocess.run(["/usr/bin/python3",
                          os.path.join(BENCH, "gen_invoices.py"),
                          "--out", DATA, "--sets", ",".join(sets)])
    if gen.returncode != 0:
        say("generating the invoices failed")
        return 2
    with open(os.path.join(DATA, "manifest.json")) as f:
        manifest = json.load(f)

    floor_bin = os.path.join(OUT, "bin", "floor")
    os.makedirs(os.path.dirname(floor_bin), exist_ok=True)
    subprocess.run(["cc", "-O2", "-o", floor_bin,
                    os.path.join(BENCH, "floor.c")], check=True)

    rows = []
    best_small = {}
    order = [s for s in ("small", "medium", "large", "huge", "batch")
             if s in sets]
    for set_name in order:
        entry = manifest["sets"][set_name]
        for form in forms:
            say(f"== {set_name} / {form}: {len(entry['names'])} file(s), "
                f"{fmt_size(entry['bytes'][form])}")
            case_rows = run_case(set_name, form, entry, args.quillovar,
                                 args.quillovar_shared, floor_bin,
                                 plan_of[set_name],
                                 args.all_batch_peers,
                                 None if args.quick else best_small.get(form))
            rows.extend(case_rows)
            if set_name == "small":
                peers = [r for r in case_rows if r["kind"] == "peer"
                         and r["status"] == "ok" and r.get("median")]
                if peers:
                    best_small[form] = min(peers,
                                           key=lambda r: r["median"])["tool"]
            if not args.keep_work:
                shutil.rmtree(os.path.join(WORK, set_name, form),
                              ignore_errors=True)
    if "batch" in sets and "small" not in sets and not args.all_batch_peers:
        say("note: without the small set, the batch is timed without peers "
            "(the batch times the best peer of the small case)")

    micro = {"error": "skipped (--no-micro)"} if args.no_micro else \
        run_micro(args.build_dir, args.quick)

    summaries = summarize(rows)
    elapsed = time.monotonic() - started
    host = machine()
    versions = tool_versions()
    failures = [r for r in rows if r["status"] != "ok"]
    q_fail = [r for r in failures if r["kind"] == "quillovar"]
    mismatches = [r for r in failures if r["status"] == "MISMATCH"]

    md = ["# Benchmark results\n",
          f"Machine: {host}. Run took {elapsed / 60:.1f} min"
          f"{' (--quick)' if args.quick else ''}; load average "
          f"{load_before} before, {load_average()} after.\n",
          "Versions: " + ", ".join(f"{k} {v}".strip()
                                   for k, v in versions.items())
          + ".\n",
          "## Summary\n",
          "Median wall time of the whole job (per file for the batch); MB/s "
          "of input (10^6 bytes); peak RSS is the largest of a few runs; "
          "best peer is the fastest other tool whose files matched; "
          "peer / q > 1 means quillovar is faster; floor.c reads the input "
          "and writes it back; CPU q / floor compares user + system time, "
          "which outside load disturbs less than wall time.\n",
          summary_table(summaries), ""]
    views = view_table(rows)
    if views:
        md += ["## Readable view\n",
               "The job with the HTML page: quillovar /v, against quillovar "
               "followed by xsltproc with the same stylesheet; quillovar "
               "without /v for scale.\n",
               views, ""]
    records = json_table(rows)
    if records:
        md += ["## The record for scripts (--json)\n",
               "quillovar --json against the plain run on the same invoice, "
               "timed in the same rounds: the record costs the invoice's "
               "summary, the envelope's signers and the JSON.\n",
               records, ""]
    md += ["## DecodeBase64\n", micro_table(micro), "",
           "## Every tool\n", detail_table(rows), ""]
    if failures:
        md.append("## Problems\n")
        md.append("A peer that fails is only reported; quillovar failing, or "
                  "any tool writing other bytes, makes the run exit 1.\n")
        for r in failures:
            md.append(f"- {r['set']}/{r['form']} {r['tool']}: {r['status']} "
                      f"{r['detail']}")
        md.append("")
    text = "\n".join(md)
    with open(os.path.join(OUT, "results.md"), "w") as f:
        f.write(text)
    with open(os.path.join(OUT, "results.json"), "w") as f:
        json.dump({"machine": host, "versions": versions, "rows": rows,
                   "load_average": [load_before, load_average()],
                   "summary": summaries, "micro": micro,
                   "quick": args.quick, "seconds": elapsed}, f, indent=1)

    say("\n" + text)
    say(f"written: {os.path.join(OUT, 'results.md')}")
    if args.update_readme:
        update_readme(host, load_before, load_average(), elapsed, args.quick,
                      versions, summaries, micro)
        say(f"updated: {os.path.join(BENCH, 'README.md')}")
    if mismatches:
        loud(f"{len(mismatches)} tool run(s) wrote other bytes than "
             f"quillovar: see the Problems list above")
    if q_fail:
        loud(f"quillovar failed on {len(q_fail)} case(s): " + ", ".join(
            f"{r['set']}/{r['form']} ({r['tool']})" for r in q_fail))
    return 1 if (mismatches or q_fail) else 0


if __name__ == "__main__":
    sys.exit(main())
