#!/usr/bin/env python3
"""Writes SITE/sw.js from the worker template: the list of the site's files and a version
drawn from their contents.

usage: write_worker.py TEMPLATE SITE_DIR
"""
import hashlib
import json
import os
import sys

template, site = sys.argv[1:3]
# The compressed copies are the same files to the browser, which never asks for them by name.
names = sorted(n for n in os.listdir(site)
               if os.path.isfile(os.path.join(site, n)) and n != "sw.js" and not n.startswith(".")
               and not n.endswith((".br", ".gz")))
digest = hashlib.sha256()
for name in names:
    digest.update(name.encode() + b"\0")
    with open(os.path.join(site, name), "rb") as f:
        digest.update(hashlib.sha256(f.read()).digest())
with open(template, encoding="utf-8") as f:
    text = f.read()
files = ["./"] + names
text = text.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(files))
out = os.path.join(site, "sw.js")
old = open(out, encoding="utf-8").read() if os.path.exists(out) else None
if old != text:
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
