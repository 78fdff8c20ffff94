#!/usr/bin/env python3
# Where a report's time goes, from a profile of one run:
#
#   perf record -g -o run.data build/reports_bench --one DIR 1000000 key FLITMCOSRPT
#   perf script -i run.data | bench/perf_parts.py
#
# splits each thread's samples into the parts of docs/reports.md ("Where the
# time goes"): a sample goes to the part of the first frame, from the leaf
# up, that belongs to one.
import sys, re, collections
rules = [
  ('writing', r'__libc_write|__GI___libc_write|FilePrinter::write|write_fully|append_block|TimedPrinter::write|ksys_write'),
  ('converting texts', r'read_text|copy_usual_text|copy_printable|write_text|to_printer_bytes|printable'),
  ('formatting figures', r'write_decimal|write_other_decimal|round2|nearest_cents|rounded_cents|significant_whole|lay_out_cents|write_date8|civil_date|unit_cost|Total::|write_num4|write_number'),
  ('laying out bands', r'BandLayout::|Band::|PrintStream::|Report::print|Report::footer|Report::header|Report::send|Report::open|FLITMCOSRPT|FLGRPRPT|MASTLIST|GRPLIST|SGRPRPT|ENTRYRPT|TRNREFRPT|print_details|run_listing|PrinterThread|lay_out'),
  ('reading', r'sqlite3|KeyedFile|read_fields|read_field|Report::advance|read_ahead|__libc_pread|pread|Engine::|SystemClock|Report::date_page'),
]
rules = [(n, re.compile(p)) for n, p in rules]
counts = collections.defaultdict(collections.Counter)
tid = None; frames = []
def part_of(frames):
    for f in frames:
        for name, rule in rules:
            if rule.search(f):
                return name
    return 'other'
def flush():
    if tid is not None:
        counts[tid][part_of(frames)] += 1
for line in sys.stdin:
    if not line.strip():
        flush(); tid = None; frames = []; continue
    if not line.startswith((' ', '\t')):
        f = line.split()
        tid = f[1] if len(f) > 1 else '?'
        frames = []
    else:
        parts = line.strip().split(None, 1)
        if len(parts) == 2: frames.append(parts[1])
flush()
names = ['reading', 'converting texts', 'formatting figures', 'laying out bands', 'writing', 'other']
for t, c in sorted(counts.items(), key=lambda kv: -sum(kv[1].values())):
    total = sum(c.values())
    print(f"thread {t}: {total} samples: " + ", ".join(f"{n} {100*c[n]/total:.0f}%" for n in names if c[n]))
