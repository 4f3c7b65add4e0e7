"""The rows of tests/data/crc-check-values.tsv, the one reader of the file for
the end-to-end tests and the scripts: every preset's published parameters,
check value and residue, in preset order.

poly, init and xorout stay the texts the catalogue prints (the dialog shows
them so); the other columns are read as numbers and flags. A row that does not
read that way stops the reader: the file is fixed data, never guessed at.
"""
import functools
import os
from typing import NamedTuple

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "crc-check-values.tsv")
HEADER = ["index", "name", "width", "poly", "init", "refin", "refout", "xorout", "check", "residue"]


class Row(NamedTuple):
    index: int
    name: str
    width: int
    poly: str
    init: str
    refin: bool
    refout: bool
    xorout: str
    check: int
    residue: int


def _decimal(text, where):
    if not text.isdigit() or str(int(text)) != text:
        raise ValueError(f"{where}: {text!r} is not a decimal number")
    return int(text)


def _flag(text, where):
    if text not in ("0", "1"):
        raise ValueError(f"{where}: {text!r} is not 0 or 1")
    return text == "1"


def _hex(text, where):
    digits = text[2:] if text.startswith("0x") else ""
    if not digits or any(c not in "0123456789abcdefABCDEF" for c in digits):
        raise ValueError(f"{where}: {text!r} is not a 0x number")
    return int(digits, 16)


@functools.lru_cache(maxsize=None)
def rows():
    """Every row after the comment lines and the header, as Row tuples."""
    out = []
    with open(PATH, newline="") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if cols == HEADER:
                continue
            where = f"{PATH}:{number}"
            if len(cols) != len(HEADER):
                raise ValueError(f"{where}: {len(cols)} columns, not {len(HEADER)}")
            out.append(Row(_decimal(cols[0], where), cols[1], _decimal(cols[2], where), cols[3], cols[4],
                           _flag(cols[5], where), _flag(cols[6], where), cols[7], _hex(cols[8], where),
                           _hex(cols[9], where)))
    return tuple(out)


def row(name):
    """The row of the preset called `name`."""
    for r in rows():
        if r.name == name:
            return r
    raise KeyError("no catalogue row " + name)
