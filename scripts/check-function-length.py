#!/usr/bin/env python3
"""Fails when a function of the module is longer than the limit (80 lines, signature to closing
brace). Reads the module's sources brace by brace: a body that opens outside every other body
(namespaces aside) is a function, unless it is a class, struct, enum or union definition."""
import pathlib
import re
import sys

LIMIT = 80
root = pathlib.Path(__file__).resolve().parent.parent


def code_only(text):
    """The text with comments, strings and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i)); i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j])); i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end])); i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (j + 1 - i)); i = j + 1
        else:
            out.append(c); i += 1
    return "".join(out)


def long_functions(path):
    text = code_only(path.read_text())
    depth, stack, found = 0, [], []
    # Each open brace: (kind, line) where kind is "ns", "type" or "body".
    line = 1
    start_of_statement = 0
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c in ";}" and not any(k == "body" for k, _ in stack):
            start_of_statement = i + 1
        if c == "{":
            head = text[start_of_statement:i]
            if any(k == "body" for k, _ in stack):
                stack.append(("inner", line))
            elif re.search(r"\bnamespace\b[^;{]*$", head) or re.search(r'extern\s*$', head):
                stack.append(("ns", line))
                start_of_statement = i + 1
            elif re.search(r"\b(class|struct|enum|union)\b[^()]*$", head) or re.search(r"=\s*$", head):
                stack.append(("type", line))
                start_of_statement = i + 1
            else:
                first = line - head.strip("\n ").count("\n") if head.strip() else line
                stack.append(("body", first))
        elif c == "}" and stack:
            kind, first = stack.pop()
            if kind == "body" and not any(k == "body" for k, _ in stack):
                if line - first + 1 > LIMIT:
                    found.append((path.relative_to(root), first, line - first + 1))
                start_of_statement = i + 1
            elif kind in ("ns", "type"):
                start_of_statement = i + 1
    return found


failures = []
for path in sorted((root / "src" / "module").rglob("*")):
    if path.suffix in (".cpp", ".h"):
        failures += long_functions(path)
for path, first, length in failures:
    print(f"{path}:{first}: function of {length} lines (at most {LIMIT})")
if failures:
    sys.exit(1)
print(f"function length: ok (at most {LIMIT} lines)")
