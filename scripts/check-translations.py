#!/usr/bin/env python3
"""Fails when a translation does not say what its original says in form:
another number of sentences (a sentence glued to or dropped from an entry)
or other printf placeholders (a value shown in the wrong place, or a crash
when the format asks for an argument the program does not pass).

Usage: check-translations.py FILE.po...
"""
import re
import sys

# A printf conversion as the toolkit's Format and the C library read it.
PLACEHOLDER = re.compile(
    r"%(?:\d+\$)?[-+ #0']*(?:\d+|\*)?(?:\.(?:\d+|\*)?)?(?:hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGaAcspn%]")

# Where one sentence ends and another begins: end marks (an ellipsis
# included) after a word, a number or a closing quote or bracket, then
# white space or nothing, then a capital letter. A capital right after the
# marks is a sentence glued on without its blank. The period of an
# abbreviation (a single letter as in "z. B.", or one of the words below)
# ends no sentence.
SENTENCE_END = re.compile(r"(?<=[\w)\"'»“”])(?:[.!?]+|…)(?=\s*[\"'„“»(]?[A-ZÄÖÜ])")
LAST_WORD = re.compile(r"(\w+)$")
ABBREVIATIONS = {"e.g", "i.e", "etc", "vs", "rev", "max", "min", "nr", "kan", "bzw", "ca", "usw", "ggf", "evtl", "inkl"}

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}


def unescape(text):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), text)


def entries(path):
    """Yields (line, fields) for each message; fields maps msgctxt, msgid,
    msgid_plural, msgstr, msgstr[n] and flags. Obsolete entries are left out."""
    fields, key, first_line = {}, None, 0
    with open(path, encoding="utf-8") as po:
        for number, line in enumerate(po, 1):
            line = line.rstrip("\n")
            match = re.match(r'^(msgctxt|msgid|msgid_plural|msgstr(?:\[\d+\])?)\s+"(.*)"$', line)
            starts_entry = line.startswith("#") or not line.strip() or (match and match.group(1) in ("msgctxt", "msgid"))
            if starts_entry and any(k.startswith("msgstr") for k in fields):
                yield first_line, fields
                fields, key = {}, None
            if line.startswith("#~") or not line.strip():
                continue
            if not fields:
                first_line = number
            if line.startswith("#,"):
                fields.setdefault("flags", []).extend(f.strip() for f in line[2:].split(","))
            elif match:
                key = match.group(1)
                fields[key] = unescape(match.group(2))
            elif line.startswith('"') and key:
                fields[key] += unescape(line[1:-1])
    if any(k.startswith("msgstr") for k in fields):
        yield first_line, fields


def is_abbreviation(before):
    word = LAST_WORD.search(before)
    if not word:
        return False
    dotted = re.search(r"(\w\.)*\w+$", before).group(0).lower()
    return len(word.group(1)) == 1 or dotted in ABBREVIATIONS or word.group(1).lower() in ABBREVIATIONS


def sentence_breaks(text):
    return sum(1 for m in SENTENCE_END.finditer(text) if m.group(0) != "." or not is_abbreviation(text[: m.start()]))


def placeholders(text):
    found = PLACEHOLDER.findall(text)
    # Numbered arguments may change their order in a translation.
    return sorted(found) if any("$" in p for p in found) else found


def problems(original, translation):
    if not translation:
        return []
    found = []
    if sentence_breaks(original) != sentence_breaks(translation):
        found.append("has %d sentence(s) where the original has %d"
                     % (sentence_breaks(translation) + 1, sentence_breaks(original) + 1))
    if placeholders(original) != placeholders(translation):
        found.append("has the placeholders %s where the original has %s"
                     % (placeholders(translation) or "none", placeholders(original) or "none"))
    return found


def check(path):
    failures = 0
    for line, fields in entries(path):
        msgid = fields.get("msgid", "")
        if not msgid or "fuzzy" in fields.get("flags", []):
            continue
        pairs = [(msgid, fields.get("msgstr", ""))]
        plural = fields.get("msgid_plural")
        if plural is not None:
            pairs = [(msgid if key == "msgstr[0]" else plural, value)
                     for key, value in sorted(fields.items()) if key.startswith("msgstr[")]
        for original, translation in pairs:
            for problem in problems(original, translation):
                print("%s:%d: the translation of %r %s:\n    %r" % (path, line, original, problem, translation),
                      file=sys.stderr)
                failures += 1
    return failures


def main(paths):
    failures = sum(check(path) for path in paths)
    if failures:
        print("%d translation(s) differ from their original in form" % failures, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
