#!/usr/bin/python3
"""Catalogues of the native tavik-catalog opened where people read them.

usage: reader_test.py libreoffice NATIVE_BUILD_DIR
       reader_test.py wordpad NATIVE_BUILD_DIR WORDPAD_TEXT_EXE WINE_RUN_SCRIPT
(wordpad exits 77, skipped, when the native build is missing)

Both write the same catalogues with the native tools, over the installed fonts and a
generated face whose name has the trail bytes 0x5C, 0x7B and 0x7D (make_reader_fonts.py):
one with the defaults, one with Japanese and vertical faces on. The expected names come from
the enumeration's own answers (tavik-font-dump), decoded from code page 932, never from the
catalogue.

libreoffice: LibreOffice headless makes PDFs of them. Every name line reads back from
pdftotext as its Unicode text; pdffonts shows every listed face (for the names the reader
can use, fontconfig's PostScript name); no page of the Japanese catalogue starts inside a
face's lines or ends with a name. A third catalogue, whose only Japanese face is IPA Mincho,
must embed that face and no other Japanese face.

wordpad: Wine's WordPad (under the prefix and display of scripts/with-wine.sh) shows every
name line, and its editor control, loading the file in the helper's process, names every
face's own sample in that face.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WORDPAD = r"C:\Program Files\Windows NT\Accessories\wordpad.exe"
JAPANESE_SAMPLE = "ソ表{a}"  # trail bytes 0x5C, and braces that must come back as text

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(command, env=None, **kwargs):
    result = subprocess.run(command, env=env, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.exit("reader_test: %s failed (%d): %s" % (
            command[0], result.returncode, result.stderr.decode("utf-8", "replace")))
    return result.stdout


def run_wine(command, log):
    # Into a file, never a pipe: a Wine service that the program starts on the way keeps its
    # output open, and a pipe would then stay open until that service ends.
    with open(log, "wb") as out:
        status = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT).returncode
    if status != 0:
        with open(log, encoding="utf-8", errors="replace") as f:
            sys.exit("reader_test: %s failed (%d): %s" % (command[2], status, f.read()))


def decode_answer_name(text):
    raw = re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), text)
    return raw.encode("latin-1").decode("cp932")


class Catalogue:
    def __init__(self, name, args, dbcs, vertical):
        self.name, self.args, self.dbcs, self.vertical = name, args, dbcs, vertical
        self.entries = []  # (set, name in Unicode), in the catalogue's order

    def rtf(self, work):
        return os.path.join(work, self.name + ".rtf")


NATIVE_TOOLS = {"tavik-catalog": "cli", "tavik-font-dump": "tests/fontenum",
                "tavik-catalog-replay": "tests/fontenum"}


def native_tool(build, name):
    return os.path.join(build, NATIVE_TOOLS[name], name)


def native_build_missing(build):
    return [native_tool(build, name) for name in NATIVE_TOOLS
            if not os.access(native_tool(build, name), os.X_OK)]


def write_catalogues(build, work):
    fonts = os.path.join(work, "fonts")
    run(["/usr/bin/python3", os.path.join(HERE, "make_reader_fonts.py"), fonts])
    env = dict(os.environ, FONTCONFIG_FILE=os.path.join(fonts, "fonts.conf"),
               ASAN_OPTIONS="detect_leaks=0", LC_ALL="C.UTF-8")
    answers = []
    for line in run([native_tool(build, "tavik-font-dump"), "0", "2", "77", "128"],
                    env=env).decode("ascii").splitlines():
        char_set, font_type, _, name = line.split(" ", 3)
        if font_type == "4":
            answers.append((int(char_set), decode_answer_name(name)))
    catalogues = [Catalogue("defaults", [], False, False),
                  Catalogue("japanese", ["-j", "-v", "--sample", JAPANESE_SAMPLE], True, True)]
    for c in catalogues:
        sets = (0, 2, 77, 128) if c.dbcs else (0, 2, 77)
        c.entries = [(s, n) for want in sets for s, n in answers if s == want
                     and not (c.dbcs and not c.vertical and n.startswith("@"))]
        run([native_tool(build, "tavik-catalog"), "-o", c.rtf(work)] + c.args, env=env)
    if not any(s == 0 and "ソ表" in n for s, n in answers) or \
            not any(s == 128 and n.startswith("IPA") for s, n in answers):
        sys.exit("reader_test: the generated face or the IPA faces are not listed: "
                 "run scripts/setup.sh")
    return catalogues, answers, env


def squeezed(text):
    # pdftotext puts a space where the glyph run changes font (and LibreOffice sets a gap
    # between Japanese and Latin letters), so names are compared without spaces.
    return text.replace(" ", "").replace("\f", "")


def expect_name_lines(where, lines, catalogue, squeeze):
    wanted = {}
    for _, name in catalogue.entries:
        key = squeezed(name) if squeeze else name
        wanted[key] = wanted.get(key, 0) + 1
    found = {}
    for line in lines:
        key = squeezed(line) if squeeze else line
        if key in wanted:
            found[key] = found.get(key, 0) + 1
    for name, count in sorted(wanted.items()):
        if found.get(name, 0) != count:
            fail("%s, %s: the name %s reads back %d times, expected %d"
                 % (where, catalogue.name, name, found.get(name, 0), count))


def postscript_name(family, env):
    out = run(["fc-match", "-f", "%{family}\n%{postscriptname}", family], env=env)
    families, postscript = out.decode("utf-8").split("\n", 1)
    return postscript if family in families.split(",") else None


def embedded_faces(pdf):
    out = run(["pdffonts", pdf]).decode("utf-8").splitlines()[2:]
    return {line.split()[0].split("+", 1)[-1] for line in out if line.strip()}


def pdf_pages(pdf):
    info = run(["pdfinfo", pdf]).decode("utf-8")
    count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    return [run(["pdftotext", "-enc", "UTF-8", "-f", str(p), "-l", str(p), pdf, "-"])
            .decode("utf-8") for p in range(1, count + 1)]


def libreoffice(build):
    if native_build_missing(build):
        sys.exit("reader_test: not built: " + " ".join(native_build_missing(build)))
    for tool in ("soffice", "pdffonts", "pdftotext", "pdfinfo", "fc-match"):
        if not shutil.which(tool):
            sys.exit("reader_test: %s is missing: run scripts/setup.sh" % tool)
    work = tempfile.mkdtemp(prefix="tavik-reader.")
    try:
        catalogues, answers, env = write_catalogues(build, work)
        # Only one Japanese face, IPA Mincho, while the other IPA faces are installed.
        latin = next(n for s, n in answers if s == 0 and n.startswith("DejaVu Serif"))
        mincho = "IPA明朝"
        with open(os.path.join(work, "one.answers"), "w", encoding="ascii") as f:
            for char_set, pitch, name in ((0, "12", latin), (128, "31", mincho)):
                escaped = "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b
                                  for b in name.encode("cp932"))
                f.write("%d 4 %s %s\n" % (char_set, pitch, escaped))
        one = Catalogue("one-japanese", ["-j", "--sample", JAPANESE_SAMPLE], True, False)
        run([native_tool(build, "tavik-catalog-replay"), "-o", one.rtf(work)] + one.args,
            env=dict(env, TAVIK_FONT_ANSWERS=os.path.join(work, "one.answers")))

        # One start of LibreOffice, with a profile of its own, for all three.
        run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
             "--headless", "--convert-to", "pdf", "--outdir", work]
            + [c.rtf(work) for c in catalogues + [one]], env=env)

        for c in catalogues:
            pdf = c.rtf(work)[:-4] + ".pdf"
            pages = pdf_pages(pdf)
            expect_name_lines("pdftotext", "".join(pages).split("\n"), c, squeeze=True)
            embedded = embedded_faces(pdf)
            for name in sorted({n.lstrip("@") for _, n in c.entries}):
                postscript = postscript_name(name, env)
                if postscript is None:
                    fail("%s: fontconfig knows no face %s" % (c.name, name))
                elif postscript not in embedded:
                    fail("%s: pdffonts does not list %s (%s); it lists %s"
                         % (c.name, name, postscript, " ".join(sorted(embedded))))
            if c.dbcs:
                names = {squeezed(n) for _, n in c.entries}
                for number, page in enumerate(pages, 1):
                    lines = [squeezed(line) for line in page.split("\n") if squeezed(line)]
                    if not lines:
                        fail("%s: page %d is empty" % (c.name, number))
                    elif lines[0] not in names:
                        fail("%s: page %d starts inside a face's lines: %s"
                             % (c.name, number, lines[0][:40]))
                    elif lines[-1] in names:
                        fail("%s: page %d ends with the name %s" % (c.name, number, lines[-1]))
                if len(pages) < 3:
                    fail("%s: %d pages, too few to show the page breaks" % (c.name, len(pages)))

        embedded = embedded_faces(os.path.join(work, one.name + ".pdf"))
        japanese = {postscript_name(n.lstrip("@"), env) for s, n in answers if s == 128}
        drawn = japanese & embedded
        if drawn != {postscript_name(mincho, env)}:
            fail("%s: the Japanese faces in the PDF are %s, expected only IPAMincho"
                 % (one.name, " ".join(sorted(drawn)) or "none"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def wordpad(build, helper, wine_run):
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        sys.exit("reader_test: WINEPREFIX or DISPLAY is not set: run the tests through "
                 "scripts/with-wine.sh")
    if native_build_missing(build):
        print("skipped: no native build (build the linux preset first): "
              + " ".join(native_build_missing(build)), file=sys.stderr)
        sys.exit(77)
    work = tempfile.mkdtemp(prefix="tavik-wordpad.")
    try:
        catalogues, _, _ = write_catalogues(build, work)
        for c in catalogues:
            shown = os.path.join(work, c.name + ".shown.txt")
            faces = os.path.join(work, c.name + ".faces.txt")
            log = os.path.join(work, "wine.log")
            run_wine(["bash", wine_run, helper, WORDPAD, windows_path(c.rtf(work)),
                      windows_path(shown)], log)
            run_wine(["bash", wine_run, helper, "--faces", windows_path(c.rtf(work)),
                      windows_path(faces)], log)
            with open(shown, encoding="utf-8") as f:
                expect_name_lines("WordPad", f.read().split("\n"), c, squeeze=False)

            # Each name paragraph is followed by its sample, set in the face of that name.
            with open(faces, encoding="utf-8") as f:
                paragraphs = [line.split("\t", 1) for line in f.read().split("\n") if line]
            at = 0
            for _, name in c.entries:
                while at < len(paragraphs) and paragraphs[at][1] != name:
                    at += 1
                if at + 1 >= len(paragraphs):
                    fail("WordPad, %s: no name line %s with a sample after it" % (c.name, name))
                    break
                if paragraphs[at + 1][0] != name:
                    fail("WordPad, %s: the sample of %s is set in the face %s"
                         % (c.name, name, paragraphs[at + 1][0]))
                at += 2
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "libreoffice":
        libreoffice(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "wordpad":
        wordpad(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
    if failures:
        sys.exit("%d failures" % len(failures))
    print("ok: %s" % sys.argv[1])


if __name__ == "__main__":
    main()
