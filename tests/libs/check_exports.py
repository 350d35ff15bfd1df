#!/usr/bin/env python3
"""Compares a shared library's defined dynamic symbols with the functions its public
headers declare. Usage: check_exports.py LIB HEADER... [+NAME...] [&NAME...]
Functions declared inside an extern "C" block must be exported under their plain names.
A +NAME argument adds one function declared in a header that also holds internals; an
&NAME argument adds one that must answer under both its plain and its C++ name."""
import re
import subprocess
import sys

# Symbols the linker defines in every shared object.
LINKER = {"_init", "_fini", "_edata", "_end", "__bss_start"}
DECL = re.compile(r"^\s*(?!typedef|return|#|//|/\*|\*)[A-Za-z_][\w:<>,\s\*&]*?\b([A-Za-z_]\w*)\s*\(")
NAMESPACE = re.compile(r"^\s*namespace\s+(\w+)\s*\{")
EXTERN_C = re.compile(r'^\s*extern\s+"C"\s*\{')


def declared(path):
    """All declared function names, and those among them with C linkage."""
    names, plain, stack, in_c = set(), set(), [], False
    for line in open(path, encoding="utf-8"):
        if EXTERN_C.match(line):
            in_c = True
            continue
        m = NAMESPACE.match(line)
        if m:
            stack.append(m.group(1))
            continue
        if re.match(r"^\}", line):
            if stack:
                stack.pop()
            else:
                in_c = False
            continue
        m = DECL.match(line)
        if m and m.group(1) not in ("if", "while", "for", "sizeof"):
            name = "::".join(stack + [m.group(1)])
            names.add(name)
            if in_c:
                plain.add(name)
    return names, plain


def exported(lib):
    """Names of the defined dynamic symbols: all of them, the plain (C) ones, the C++ ones."""
    raw = subprocess.run(["nm", "-D", "--defined-only", lib], check=True,
                         capture_output=True, text=True).stdout
    symbols = [line.split()[-1].split("@")[0] for line in raw.splitlines() if line.split()]
    demangled = subprocess.run(["c++filt"], input="\n".join(symbols), check=True,
                               capture_output=True, text=True).stdout.splitlines()
    names, plain, cxx = set(), set(), set()
    for symbol, text in zip(symbols, demangled):
        name = re.sub(r"\[abi:\w+\]", "", text).split("(")[0].strip()
        if name in LINKER:
            continue
        names.add(name)
        (cxx if symbol.startswith("_Z") else plain).add(name)
    return names, plain, cxx


def main():
    lib, rest = sys.argv[1], sys.argv[2:]
    want, want_plain, want_both = set(), set(), set()
    for arg in rest:
        if arg.startswith("+"):
            want.add(arg[1:])
        elif arg.startswith("&"):
            want_both.add(arg[1:])
        else:
            names, plain = declared(arg)
            want |= names
            want_plain |= plain
    want |= want_both
    have, have_plain, have_cxx = exported(lib)
    problems = [f"exported but not declared: {n}" for n in sorted(have - want)]
    problems += [f"declared but not exported: {n}" for n in sorted(want - have)]
    problems += [f"declared extern \"C\" but not exported under its plain name: {n}"
                 for n in sorted((want_plain | want_both) & have - have_plain)]
    problems += [f"not exported under its C++ name: {n}" for n in sorted(want_both & have - have_cxx)]
    for problem in problems:
        print(problem)
    print(f"{lib}: {len(have)} exported names, {len(want)} declared")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
