#!/usr/bin/python3
"""Catalogues of tavik-catalog opened where people read them.

usage: reader_test.py libreoffice NATIVE_BUILD_DIR
       reader_test.py pandoc NATIVE_BUILD_DIR
       reader_test.py wordpad NATIVE_BUILD_DIR WORDPAD_TEXT_EXE WINE_RUN_SCRIPT
       reader_test.py windows WINDOWS_BUILD_DIR WORDPAD_TEXT_EXE WINE_RUN_SCRIPT LOCALE
(wordpad exits 77, skipped, when the native build is missing)

The first three write the same catalogues with the native tools, one with the defaults, one with
Japanese and vertical faces on, over two font sets (make_reader_fonts.py): the private set,
generated faces of known names and characters and nothing else, where every result is known
and asserted exactly; and the machine's fonts with a generated face whose name has the trail
bytes 0x5C, 0x7B and 0x7D, where only what holds for any fonts is asserted. The expected
names come from the enumeration's own answers (tavik-font-dump), decoded from code page 932,
never from the catalogue.

libreoffice: LibreOffice headless makes PDFs of them. Every name line reads back from
pdftotext as its Unicode text; pdffonts shows each listed face that can draw some of the
text set in it (its cmap holds a character of its samples); no page of a Japanese catalogue
starts inside a face's lines or ends with a name. Over the private set, the faces in each PDF
are exactly those of a table. A third catalogue, whose only Japanese face is IPA Mincho, must
embed that face and no other Japanese face.

pandoc: pandoc's plain text of each catalogue is its paragraphs exactly: every name, the
ASCII sample, and under a Japanese face the Japanese and the additional sample.

wordpad: Wine's WordPad (under the prefix and display of scripts/with-wine.sh) shows every
name line, and its editor control, loading the file in the helper's process, holds every
paragraph exactly, each sample set in its face.

windows: the Windows tavik-catalog writes the catalogues under Wine in the locale given (its
code page: ja_JP.UTF-8 932, en_US.UTF-8 1252), over the fonts Wine sees, the Japanese one
with an additional sample of that code page (ソ表{a}, Café); the expected names come from the
Windows enumeration's answers. LibreOffice, pandoc and WordPad read them as above, and
LibreOffice's text holds the Japanese and the additional sample once per Japanese face.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
WORDPAD = r"C:\Program Files\Windows NT\Accessories\wordpad.exe"
JAPANESE_SAMPLE = "ソ表{a}"  # trail bytes 0x5C, and braces that must come back as text

# The text that a face's sample sets in it: the ASCII sample under every face, and under a
# Japanese face runs of the Japanese sample and the additional sample too. The Japanese runs
# here are part of the sample only, enough to tell a face that draws Japanese.
ASCII_TEXT = "".join(chr(c) for c in range(0x20, 0x7F))
JAPANESE_TEXT = ("０１２３４５６７８９あいうえおがぎぐげごぱぴぷぺぽアイウエオガギグゲゴパピプペポ"
                 "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙" + JAPANESE_SAMPLE)
SHIFT_JIS_SET, SYMBOL_SET = 128, 2

# The whole Japanese sample, before and after the code 0x817F, which has no character: a
# reader shows it as it likes (pandoc as two control characters, LibreOffice as U+FFFD).
JAPANESE_BEFORE_817F = (" ｱｲｳｴｵｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"
                        "　、。，．・：；？！゛゜´｀¨＾￣＿ヽヾゝゞ〃仝々〆〇ー―／＼"
                        "｝〈〉《》「」『』【】＋－±×")
JAPANESE_AFTER_817F = ("÷＝≠＜＞≦≧∞∴♂♀°′″℃￥＄￠￡％＃＆＊＠§☆★○●◎◇◆□■△▲▽▼※〒→←↑↓〓"
                       "０１２３４５６７８９ａｂｃｄｅｆｇｈｉｊｋｌｍＮＯＰＱＲＳＴＵＶＷＸＹＺ"
                       "あいうえおがぎぐげごぱぴぷぺぽアイウエオガギグゲゴパピプペポ"
                       "ΑΒΓΔΕΖΗΘΙΚΛΜνξοπρστυφχψωАБВГДЕЁЖЗИЙКЛМНОпрстуфхцчшщъыьэюя"
                       "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙")
# As a paragraph: its leading space ends the control word before it.
JAPANESE_PARAGRAPH = re.compile(re.escape(JAPANESE_BEFORE_817F[1:]) + ".{0,2}" +
                                re.escape(JAPANESE_AFTER_817F))
# Runs of it that LibreOffice's text holds whole (the ideographic space and 0x817F aside).
JAPANESE_RUNS = ["ｱｲｳｴｵｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", "、。，．・：；？！゛゜", "０１２３４５６７８９",
                 "ａｂｃｄｅｆｇｈｉｊｋｌｍＮＯＰＱＲＳＴＵＶＷＸＹＺ", "あいうえおがぎぐげごぱぴぷぺぽ",
                 "アイウエオガギグゲゴパピプペポ", "ΑΒΓΔΕΖΗΘΙΚΛΜνξοπρστυφχψω",
                 "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭", "齦齧齬齪齷齲齶龕龜龠堯槇遙瑤凜熙"]

# The private font set: what the enumeration lists, and the faces that each PDF embeds.
PRIVATE_ANSWERS = [(0, "Tavik Blank"), (0, "Tavik Dash"), (0, "Tavik Serif"), (0, "ソ表能ボマ書体"),
                   (0, "@Tavik Blank"), (0, "@ソ表能ボマ書体"), (2, "Tavik Symbol"), (77, "Tavik Serif"),
                   (128, "Tavik Blank"), (128, "ソ表能ボマ書体"),
                   (128, "@Tavik Blank"), (128, "@ソ表能ボマ書体")]
PRIVATE_EMBEDDED = {
    # Tavik Blank draws no character of the ASCII sample, so it is used only where it is a
    # Japanese face; Tavik Dash draws the hyphen alone and is used for it.
    "defaults": {"TavikSerif-Regular", "TavikDash-Regular", "TavikTrail-Regular",
                 "TavikSymbol-Regular"},
    "japanese": {"TavikSerif-Regular", "TavikDash-Regular", "TavikTrail-Regular",
                 "TavikSymbol-Regular", "TavikBlank-Regular"},
}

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


def run_wine(command, log, env, output=None):
    # Into files, never a pipe: a Wine service that the program starts on the way keeps its
    # output open, and a pipe would then stay open until that service ends. The program's
    # output goes to output where it is asked for, else to the log with its messages.
    # Wine sees the machine's fonts whatever font set the catalogue was written over: it keeps
    # the faces it saw in the prefix, which the later tests share (a program started with
    # another font configuration leaves faces with damaged or empty names there). WordPad's
    # editor takes each face named in the font table, installed or not.
    env = {name: value for name, value in env.items() if name != "FONTCONFIG_FILE"}
    with open(log, "wb") as messages, open(output or os.devnull, "wb") as out:
        status = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                                stdout=out if output else messages,
                                stderr=subprocess.STDOUT if not output else messages).returncode
    if status != 0:
        with open(log, encoding="utf-8", errors="replace") as f:
            sys.exit("reader_test: %s failed (%d): %s" % (command[2], status, f.read()))


def decode_answer_name(text):
    raw = re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), text)
    return raw.encode("latin-1").decode("cp932")


class Catalogue:
    def __init__(self, name, args, dbcs, vertical, sample=""):
        self.name, self.args, self.dbcs, self.vertical = name, args, dbcs, vertical
        self.sample = sample  # the additional sample
        self.entries = []  # (set, name in Unicode), in the catalogue's order

    def list_entries(self, answers):
        sets = (0, 2, 77, 128) if self.dbcs else (0, 2, 77)
        self.entries = [(s, n) for want in sets for s, n in answers if s == want
                        and not (self.dbcs and not self.vertical and n.startswith("@"))]

    def rtf(self, work):
        return os.path.join(work, self.name + ".rtf")


NATIVE_TOOLS = {"tavik-catalog": "cli", "tavik-font-dump": "tests/fontenum",
                "tavik-catalog-replay": "tests/fontenum"}


def native_tool(build, name):
    return os.path.join(build, NATIVE_TOOLS[name], name)


def native_build_missing(build):
    return [native_tool(build, name) for name in NATIVE_TOOLS
            if not os.access(native_tool(build, name), os.X_OK)]


def two_catalogues(sample):
    return [Catalogue("defaults", [], False, False),
            Catalogue("japanese", ["-j", "-v", "--sample", sample], True, True, sample)]


def write_catalogues(build, work, font_set):
    """The catalogues over the font set ("private" or "machine"), in their own folder."""
    fonts = os.path.join(work, "fonts")
    if not os.path.isdir(fonts):
        run(["/usr/bin/python3", os.path.join(HERE, "make_reader_fonts.py"), fonts])
    out = os.path.join(work, font_set)
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, FONTCONFIG_FILE=os.path.join(fonts, font_set + ".conf"),
               ASAN_OPTIONS="detect_leaks=0", LC_ALL="C.UTF-8")
    answers = []
    for line in run([native_tool(build, "tavik-font-dump"), "0", "2", "77", "128"],
                    env=env).decode("ascii").splitlines():
        char_set, font_type, _, _, name = line.split(" ", 4)
        if font_type == "4":
            answers.append((int(char_set), decode_answer_name(name)))
    catalogues = two_catalogues(JAPANESE_SAMPLE)
    for c in catalogues:
        c.list_entries(answers)
        run([native_tool(build, "tavik-catalog"), "-o", c.rtf(out)] + c.args, env=env)
    if font_set == "private" and answers != PRIVATE_ANSWERS:
        sys.exit("reader_test: the private fonts are listed as %s, expected %s"
                 % (answers, PRIVATE_ANSWERS))
    if font_set == "machine" and (not any(s == 0 and "ソ表" in n for s, n in answers) or
                                  not any(s == 128 and n.startswith("IPA") for s, n in answers)):
        sys.exit("reader_test: the generated face or the IPA faces are not listed: "
                 "run scripts/setup.sh")
    return catalogues, answers, env, out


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


def fontconfig_pattern(text):
    return re.sub(r"([\\\-:,])", r"\\\1", text)


def candidate_faces(family, env):
    """The faces that a reader asking fontconfig for the family's regular face may be given:
    those of the family (compared as fontconfig does, without blanks and case) at the weight
    and slant closest to regular, as (PostScript name, file, index)."""
    out = run(["fc-list", "-f", "%{weight}\t%{slant}\t%{postscriptname}\t%{file}\t%{index}\n",
               ":family=" + fontconfig_pattern(family)], env=env).decode("utf-8")
    faces = []
    for line in out.splitlines():
        weight, slant, postscript, path, index = line.split("\t")
        faces.append((int(slant), abs(float(weight.strip("[]").split()[0]) - 80),
                      postscript, path, int(index) & 0xFFFF))
    if not faces:
        return []
    best = min(faces)[:2]
    return [face[2:] for face in faces if face[:2] == best]


CMAPS = {}
SMALLEST_JUDGED_CMAP = 16


def cmap_of(path, index):
    if (path, index) not in CMAPS:
        try:
            font = TTFont(path, fontNumber=index, lazy=True)
            # Every Unicode and symbol subtable: the preferred one alone leaves out a symbol
            # face's (3, 0).
            CMAPS[path, index] = set().union(*(table.cmap for table in font["cmap"].tables
                                               if table.isUnicode() or table.isSymbol()))
            font.close()
        except Exception:  # fontTools cannot read it: no judgement of this face
            CMAPS[path, index] = None
    return CMAPS[path, index]


def draws_its_text(char_set, japanese, faces):
    """True when the faces hold some of the text set in them, False when none does, None
    when they differ or cannot be read.

    LibreOffice (7.4) takes each character from the run's face where its cmap holds it, and
    only the others from a fallback face; a space alone draws nothing, and a face that gives
    no character of the sample is left out of the PDF. Measured over Debian's Noto, Droid
    Sans Fallback, Noto Color Emoji, Font Awesome, Unifont and URW faces: every face that
    holds one character of its text other than the space is embedded, none that holds only
    the space. A face with very few characters is not judged: LibreOffice takes its cmap for
    a damaged one and sets the whole run in it, with its missing glyph (generated faces of 8
    characters or fewer never embedded, of 10 or more always). A symbol face's text is its
    bytes at 0xF020 to 0xF07E as well."""
    text = ASCII_TEXT.replace(" ", "") + (JAPANESE_TEXT if japanese else "")
    codes = {ord(c) for c in text}
    if char_set == SYMBOL_SET:
        codes |= {0xF000 | ord(c) for c in ASCII_TEXT}
    verdicts = set()
    for _, path, index in faces:
        cmap = cmap_of(path, index)
        if cmap is None or len(cmap) < SMALLEST_JUDGED_CMAP:
            return None
        verdicts.add(bool(codes & cmap))
    return verdicts.pop() if len(verdicts) == 1 else None


def expect_embedded(font_set, catalogue, embedded, env):
    """The faces that draw some of their text are embedded; over the private set exactly the
    table's faces are. Over the machine's fonts a face that fontconfig does not find by the
    catalogue's name (a name cut to 31 bytes, say) is set in a substitute and is not judged."""
    judged, not_drawn, not_found, unsure = 0, [], [], []
    for char_set, name in sorted({(s, n.lstrip("@")) for s, n in catalogue.entries}):
        faces = candidate_faces(name, env)
        if not faces:
            (fail if font_set == "private" else not_found.append)(
                "%s, %s: fontconfig finds no face %s" % (font_set, catalogue.name, name))
            continue
        draws = draws_its_text(char_set, catalogue.dbcs and char_set == SHIFT_JIS_SET, faces)
        if draws is None:
            unsure.append(name)
        elif not draws:
            not_drawn.append(name)
        else:
            judged += 1
            if not any(postscript in embedded for postscript, _, _ in faces):
                fail("%s, %s: pdffonts does not list %s (%s)"
                     % (font_set, catalogue.name, name, " or ".join(f[0] for f in faces)))
    if font_set == "private" and embedded != PRIVATE_EMBEDDED[catalogue.name]:
        fail("private, %s: the PDF embeds %s, expected %s"
             % (catalogue.name, sorted(embedded), sorted(PRIVATE_EMBEDDED[catalogue.name])))
    print("%s, %s: %d faces embedded as they should be; not judged: %d that draw no "
          "character of their samples, %d not found by name, %d unreadable or unlike their "
          "family" % (font_set, catalogue.name, judged, len(not_drawn), len(not_found),
                      len(unsure)))
    if not_found:
        print("  not found by name: " + ", ".join(n.split(" face ", 1)[1] for n in not_found))


def expected_paragraphs(catalogue):
    """A catalogue's paragraphs as a reader shows them, the empty ones left out, each with the
    face its text is set in (None for a name): a face's name, its ASCII sample (whose leading
    space ends the control word before it), and for a Japanese face the Japanese sample and
    the additional sample."""
    paragraphs = []
    for char_set, name in catalogue.entries:
        paragraphs += [(name, None), (ASCII_TEXT[1:], name)]
        if catalogue.dbcs and char_set == SHIFT_JIS_SET:
            paragraphs.append((JAPANESE_PARAGRAPH, name))
            if catalogue.sample:
                paragraphs.append((catalogue.sample, name))
    return paragraphs


def expect_paragraphs(where, catalogue, got, faces=None):
    """got: the paragraphs a reader shows, in order; faces: the face of each, where the reader
    tells it."""
    wanted = expected_paragraphs(catalogue)
    wrong = 0
    for i, (text, face) in enumerate(wanted):
        shown = got[i] if i < len(got) else "<no paragraph>"
        same = text.fullmatch(shown) if isinstance(text, re.Pattern) else shown == text
        in_face = faces is None or face is None or (i < len(faces) and faces[i] == face)
        if not (same and in_face):
            wrong += 1
            if wrong <= 5:
                fail("%s, %s: paragraph %d reads %r%s, expected %r%s"
                     % (where, catalogue.name, i + 1, shown[:80],
                        " in %s" % faces[i] if faces and i < len(faces) else "",
                        text.pattern[:80] if isinstance(text, re.Pattern) else text,
                        " in %s" % face if faces and face else ""))
    if len(got) != len(wanted):
        fail("%s, %s: %d paragraphs, expected %d" % (where, catalogue.name, len(got), len(wanted)))
    elif wrong == 0:
        print("%s, %s: %d paragraphs exactly" % (where, catalogue.name, len(got)))


def pandoc_paragraphs(rtf):
    # One paragraph a line; a paragraph in a fixed-pitch face is a code block, indented.
    out = run(["pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf]).decode("utf-8")
    return [line.strip(" ") for line in out.split("\n") if line.strip(" ")]


def pandoc(build):
    if native_build_missing(build):
        sys.exit("reader_test: not built: " + " ".join(native_build_missing(build)))
    if not shutil.which("pandoc"):
        sys.exit("reader_test: pandoc is missing: run scripts/setup.sh")
    work = tempfile.mkdtemp(prefix="tavik-pandoc.")
    try:
        for font_set in ("private", "machine"):
            catalogues, _, _, out = write_catalogues(build, work, font_set)
            for c in catalogues:
                expect_paragraphs("pandoc, " + font_set, c, pandoc_paragraphs(c.rtf(out)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def embedded_faces(pdf):
    out = run(["pdffonts", pdf]).decode("utf-8").splitlines()[2:]
    return {line.split()[0].split("+", 1)[-1] for line in out if line.strip()}


def pdf_pages(pdf):
    info = run(["pdfinfo", pdf]).decode("utf-8")
    count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    return [run(["pdftotext", "-enc", "UTF-8", "-f", str(p), "-l", str(p), pdf, "-"])
            .decode("utf-8") for p in range(1, count + 1)]


def expect_page_breaks(where, pages, catalogue):
    names = {squeezed(n) for _, n in catalogue.entries}
    for number, page in enumerate(pages, 1):
        lines = [squeezed(line) for line in page.split("\n") if squeezed(line)]
        if not lines:
            fail("%s, %s: page %d is empty" % (where, catalogue.name, number))
        elif lines[0] not in names:
            fail("%s, %s: page %d starts inside a face's lines: %s"
                 % (where, catalogue.name, number, lines[0][:40]))
        elif lines[-1] in names:
            fail("%s, %s: page %d ends with the name %s"
                 % (where, catalogue.name, number, lines[-1]))
    if len(pages) < 3:
        fail("%s, %s: %d pages, too few to show the page breaks"
             % (where, catalogue.name, len(pages)))


def convert_to_pdf(work, rtfs, env):
    # One start of LibreOffice, with a profile of its own, for all of them.
    run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"),
         "--headless", "--convert-to", "pdf", "--outdir", os.path.dirname(rtfs[0])] + rtfs,
        env=env)


def libreoffice(build):
    if native_build_missing(build):
        sys.exit("reader_test: not built: " + " ".join(native_build_missing(build)))
    for tool in ("soffice", "pdffonts", "pdftotext", "pdfinfo", "fc-list", "fc-match"):
        if not shutil.which(tool):
            sys.exit("reader_test: %s is missing: run scripts/setup.sh" % tool)
    work = tempfile.mkdtemp(prefix="tavik-reader.")
    try:
        for font_set in ("private", "machine"):
            catalogues, answers, env, out = write_catalogues(build, work, font_set)
            rtfs = [c.rtf(out) for c in catalogues]
            if font_set == "machine":
                # Only one Japanese face, IPA Mincho, while the other IPA faces are installed.
                latin = next(n for s, n in answers if s == 0 and n.startswith("DejaVu Serif"))
                mincho = "IPA明朝"
                with open(os.path.join(out, "one.answers"), "w", encoding="ascii") as f:
                    for char_set, pitch, name in ((0, "12", latin), (128, "31", mincho)):
                        escaped = "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C
                                          else "\\x%02x" % b for b in name.encode("cp932"))
                        f.write("%d 4 %s %d %s\n" % (char_set, pitch, char_set == 0, escaped))
                one = Catalogue("one-japanese", ["-j", "--sample", JAPANESE_SAMPLE], True, False)
                run([native_tool(build, "tavik-catalog-replay"), "-o", one.rtf(out)] + one.args,
                    env=dict(env, TAVIK_FONT_ANSWERS=os.path.join(out, "one.answers")))
                rtfs.append(one.rtf(out))
            convert_to_pdf(work, rtfs, env)

            for c in catalogues:
                pdf = c.rtf(out)[:-4] + ".pdf"
                pages = pdf_pages(pdf)
                expect_name_lines("pdftotext, " + font_set, "".join(pages).split("\n"), c,
                                  squeeze=True)
                expect_embedded(font_set, c, embedded_faces(pdf), env)
                if c.dbcs and font_set == "machine":
                    expect_page_breaks(font_set, pages, c)

            if font_set == "machine":
                embedded = embedded_faces(one.rtf(out)[:-4] + ".pdf")
                japanese = {postscript_name(n.lstrip("@"), env) for s, n in answers
                            if s == SHIFT_JIS_SET}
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
        for font_set in ("private", "machine"):
            catalogues, _, env, out = write_catalogues(build, work, font_set)
            for c in catalogues:
                wordpad_catalogue(font_set, c, out, env, helper, wine_run)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def wordpad_catalogue(font_set, c, out, env, helper, wine_run):
    where = "WordPad, " + font_set
    shown = os.path.join(out, c.name + ".shown.txt")
    faces = os.path.join(out, c.name + ".faces.txt")
    log = os.path.join(out, "wine.log")
    run_wine(["bash", wine_run, helper, WORDPAD, windows_path(c.rtf(out)),
              windows_path(shown)], log, env)
    run_wine(["bash", wine_run, helper, "--faces", windows_path(c.rtf(out)),
              windows_path(faces)], log, env)
    with open(shown, encoding="utf-8") as f:
        expect_name_lines(where, f.read().split("\n"), c, squeeze=False)

    # Every paragraph exactly, each sample set in the face of its name. The editor holds a
    # symbol face's text as the private-use characters of its bytes, U+F020 and on.
    with open(faces, encoding="utf-8") as f:
        paragraphs = [line.split("\t", 1) for line in
                      re.sub("[\uf020-\uf0ff]", lambda m: chr(ord(m.group()) - 0xF000),
                             f.read()).split("\n") if line]
    expect_paragraphs(where, c, [text for _, text in paragraphs],
                      [face for face, _ in paragraphs])


# The locales the Windows program is read under: the additional sample of each, and the code
# page that names outside set 128 are in.
WINDOWS_LOCALES = {"ja_JP.UTF-8": (JAPANESE_SAMPLE, "cp932"), "en_US.UTF-8": ("Café", "cp1252")}


def windows(build, helper, wine_run, locale):
    """The Windows program's catalogues under Wine in the locale, in every reader."""
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        sys.exit("reader_test: WINEPREFIX or DISPLAY is not set: run the tests through "
                 "scripts/with-wine.sh")
    for tool in ("soffice", "pdffonts", "pdftotext", "pdfinfo", "fc-list", "pandoc"):
        if not shutil.which(tool):
            sys.exit("reader_test: %s is missing: run scripts/setup.sh" % tool)
    sample, ansi = WINDOWS_LOCALES[locale]
    work = tempfile.mkdtemp(prefix="tavik-windows-reader.")
    try:
        fonts = os.path.join(work, "fonts")
        run(["/usr/bin/python3", os.path.join(HERE, "make_reader_fonts.py"), fonts])
        # Wine sees the machine's fonts; LibreOffice finds them through a private cache.
        env = dict(os.environ, FONTCONFIG_FILE=os.path.join(fonts, "machine.conf"),
                   LC_ALL="C.UTF-8")
        wine_env = dict(os.environ, TAVIK_WINE_LOCALE=locale)
        log = os.path.join(work, "wine.log")
        dump = os.path.join(work, "answers.txt")
        run_wine(["bash", wine_run, os.path.join(build, "tests", "fontenum", "tavik-font-dump.exe"),
                  "0", "2", "77", "128"], log, wine_env, output=dump)
        answers = []
        with open(dump, encoding="ascii") as f:
            for line in f.read().replace("\r", "").splitlines():
                char_set, font_type, _, _, name = line.split(" ", 4)
                raw = re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)
                code_page = "cp932" if int(char_set) == SHIFT_JIS_SET else ansi
                if font_type == "4":
                    answers.append((int(char_set), raw.encode("latin-1").decode(code_page)))
        if not any(s == SHIFT_JIS_SET for s, _ in answers):
            sys.exit("reader_test: Wine lists no Shift-JIS face: run scripts/setup.sh")

        catalogues = two_catalogues(sample)
        for c in catalogues:
            c.list_entries(answers)
            run_wine(["bash", wine_run, os.path.join(build, "cli", "tavik-catalog.exe")] +
                     c.args + ["-o", windows_path(c.rtf(work))], log, wine_env)
        where = "Windows, " + locale

        convert_to_pdf(work, [c.rtf(work) for c in catalogues], env)
        for c in catalogues:
            pages = pdf_pages(c.rtf(work)[:-4] + ".pdf")
            expect_name_lines("pdftotext, " + where, "".join(pages).split("\n"), c, squeeze=True)
            expect_embedded(where, c, embedded_faces(c.rtf(work)[:-4] + ".pdf"), env)
            # Each run of the samples reads back once for every face that holds all the
            # characters of its samples, and at most once for every face that it is set in: in
            # a face that lacks some (one made for another script) those are drawn in a
            # fallback face, and pdftotext may read the glyphs of such a line in another order.
            flat = squeezed("".join(pages)).replace("\n", "")
            runs = [(squeezed(ASCII_TEXT), "text")]
            if c.dbcs:
                runs += [(text, SHIFT_JIS_SET) for text in JAPANESE_RUNS + [squeezed(c.sample)]]
            for text, char_set in runs:
                least = faces_holding(c.rtf(work), char_set, ansi, env)
                most = sum(1 for s, _ in c.entries if (s == char_set if char_set != "text"
                                                       else s != SYMBOL_SET))
                if not least <= flat.count(text) <= most:
                    fail("pdftotext, %s, %s: %s reads back %d times, expected %d (the faces "
                         "that hold their samples) to %d"
                         % (where, c.name, text, flat.count(text), least, most))
            expect_paragraphs("pandoc, " + where, c, pandoc_paragraphs(c.rtf(work)))
            wordpad_catalogue(where, c, work, wine_env, helper, wine_run)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def font_table(rtf, ansi):
    """The (character set, name) of each face in a catalogue's font table; names outside set
    128 are in the code page ansi."""
    with open(rtf, "rb") as f:
        table = f.read().split(b"\n}", 1)[0]
    faces = []
    for match in re.finditer(rb"\{\\f\d+\\f[a-z]+\\fcharset(\d+)(?:\\cpg\d+)? ([^;]*);\}", table):
        name = re.sub(rb"\\'([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]),
                      match.group(2))
        char_set = int(match.group(1))
        faces.append((char_set, name.decode("cp932" if char_set == SHIFT_JIS_SET else ansi)))
    return faces


def rtf_text(group, code_page):
    r"""The text of an RTF group: \'hh and raw bytes in the code page, \uN with its
    fallback (\ucN bytes, 1 by default) skipped, \par as a line break, other words dropped."""
    out, pending, skip, fallback = [], bytearray(), 0, 1
    tokens = re.finditer(rb"\\'([0-9a-fA-F]{2})|\\([a-z]+)(-?\d+)? ?|\\([\\{}])|([{}])|(.)",
                         group, re.S)
    for hexa, word, number, escaped, brace, byte in (m.groups() for m in tokens):
        if skip and (hexa or escaped or byte):
            skip -= 1
            continue
        if hexa or escaped or byte:
            pending += bytes([int(hexa, 16)]) if hexa else escaped or byte
            continue
        out.append(pending.decode(code_page, "replace"))
        pending = bytearray()
        if word == "u":
            out.append(chr(int(number) & 0xFFFF))
            skip = fallback
        elif word == "uc":
            fallback = int(number)
        elif word == "par":
            out.append("\n")
    out.append(pending.decode(code_page, "replace"))
    return "".join(out)


def faces_holding(rtf, char_set, ansi, env):
    """How many faces of the catalogue's character set ("text": every set but the symbol one)
    hold every character that the catalogue sets in them, spaces aside: a reader sets their
    samples in them alone, with no fallback face, so their text reads back in order."""
    with open(rtf, "rb") as f:
        document = f.read()
    samples = {int(m.group(1)): m.group(2) for m in re.finditer(
        rb"\{\\keep\\keepn\\fs\d+\\f(\d+)(.*?)\\par\\pard\\par\}", document, re.S)}
    holding = 0
    for number, (face_set, name) in enumerate(font_table(rtf, ansi)):
        if face_set != char_set if char_set != "text" else face_set == SYMBOL_SET:
            continue
        text = rtf_text(samples.get(number, b""), "cp932" if face_set == SHIFT_JIS_SET
                        else "cp1252")
        # Spaces draw nothing; a code that the code page leaves undefined (0x817F, decoded
        # as a replacement and a DEL) is no character to hold.
        codes = {ord(c) for c in text if c.isprintable() and c not in " \ufffd"}
        faces = candidate_faces(name.lstrip("@"), env)
        cmaps = [cmap_of(path, index) for _, path, index in faces]
        if codes and cmaps and all(cmap and codes <= cmap for cmap in cmaps):
            holding += 1
    return holding


def private_home():
    """A home of the test's own for every program it starts: LibreOffice and the toolkits
    under it write settings and caches there (~/.config, dconf) even with a profile of their
    own, and never in the user's. A cache folder the caller gave stays."""
    home = tempfile.mkdtemp(prefix="tavik-reader-home.")
    os.environ["HOME"] = home
    for name, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                         ("XDG_STATE_HOME", ".local/state")):
        os.environ[name] = os.path.join(home, folder)
    os.environ.setdefault("XDG_CACHE_HOME", os.path.join(home, ".cache"))
    return home


def main():
    home = private_home()
    try:
        run_mode()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def run_mode():
    if len(sys.argv) == 3 and sys.argv[1] == "libreoffice":
        libreoffice(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "pandoc":
        pandoc(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "wordpad":
        wordpad(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 6 and sys.argv[1] == "windows" and sys.argv[5] in WINDOWS_LOCALES:
        windows(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)
    if failures:
        sys.exit("%d failures" % len(failures))
    print("ok: %s" % sys.argv[1])


if __name__ == "__main__":
    main()
