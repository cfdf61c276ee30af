// Caption table loading and lookup, the install folder, and the shipped
// caption database against the texts the code passes to GetCaption.

#include "dao/dao.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "tempenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <optional>

using mdMultiLang::gCaptionTable;
using mdMultiLang::GetCaption;
using mdMultiLang::gLangID;
using mdMultiLang::LoadCaptions;

namespace {

// English, Chinese, Russian, Spanish; a null QVariant stores Null.
using CaptionRow = std::array<QVariant, 4>;

const QStringList kAllColumns = {QStringLiteral("English"), QStringLiteral("Chinese"),
                                 QStringLiteral("Russian"), QStringLiteral("Spanish")};

// Creates file with table qorOvix (ID first, then columns) and rows; values
// of columns that the table lacks are dropped.
void writeCaptionDb(const QString &file, const QList<CaptionRow> &rows,
                    const QStringList &columns = kAllColumns,
                    const QString &table = QStringLiteral("qorOvix")) {
    // The caption folder under the temporary drive does not exist in a fresh environment, so its
    // parent folders are made first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Removing the file first means each call starts from no file, rather than adding to a table
    // written by an earlier step of the same test.
    QFile::remove(file);
    auto db = dao::Database::create(file);
    // The column definitions start with an ID primary key. Each caption column follows as TEXT, so
    // the default columns give "ID INTEGER PRIMARY KEY, English TEXT, Chinese TEXT, Russian TEXT,
    // Spanish TEXT".
    QStringList defs{QStringLiteral("ID INTEGER PRIMARY KEY")};
    for (const QString &c : columns)
        defs << c + QStringLiteral(" TEXT");
    // The table name is a parameter. badDatabase writes the same rows under another name to check
    // that the loader ignores a table it does not expect.
    db->Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(u", ")));
    // Rows with the same English text in any letter case come back in the
    // order they were written.
    if (columns.contains(QStringLiteral("English")))
        db->Execute(
            QStringLiteral("CREATE INDEX ixEnglish ON %1 (English COLLATE NOCASE)").arg(table));
    // There is one placeholder per listed column, for example "?, ?, ?" for three columns. ID is
    // not listed, so the database assigns it in insertion order.
    const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(u", ");
    // All inserts run inside one BEGIN/COMMIT pair, so the rows are written as a single
    // transaction.
    db->Execute(QStringLiteral("BEGIN"));
    for (const CaptionRow &row : rows) {
        QVariantList values;
        for (const QString &c : columns) {
            // l is the position of the column in kAllColumns, which is also its slot in
            // CaptionRow. With columns {English, Spanish, Russian, Chinese}, Spanish gives l = 3
            // and reads row[3]. A name not in kAllColumns gives -1 and stores Null.
            const qsizetype l = kAllColumns.indexOf(c);
            values << (l >= 0 ? row[l] : QVariant());
        }
        db->Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, columns.join(u", "), marks),
                    values);
    }
    db->Execute(QStringLiteral("COMMIT"));
}

// A null pointer becomes a null QVariant and so a Null cell. An empty literal becomes an empty
// string, which is not Null. The Russian of "Mark" relies on this difference.
CaptionRow row(const char *en, const char *zh, const char *ru, const char *es) {
    auto v = [](const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
    return {v(en), v(zh), v(ru), v(es)};
}

// Sorted as the loader reads them: Null first, then blank, ampersand and
// digit, then by letter without regard to case; no row starts with B, E to L,
// N, O, Q or S to Y.
QList<CaptionRow> smallTable() {
    // The 13 rows are deliberately not in loader order: "Zoom" is written second but loads last,
    // and the Null-English row is written last but loads first. letterIndex depends on this count
    // and on the letters present.
    return {
        row("&Start", "开始(&S)", "&Старт", "&Iniciar"),
        row("Zoom", "缩放", "Масштаб", "Zoom"),
        row(" Parameter List:", " 参数列表：", " Список параметров:", " Lista de parámetros:"),
        row("1 hour", "1 小时", "1 час", "1 hora"),
        row("Apply", "应用", "Применить", "Aplicar"),
        row("Mark", "标志", "", "Marca"),
        row("MARK", "标志 2", "Маркер", "Marca 2"),
        row("Port Setting...", "端口设置...", "Настройка порта...", "Configuración del puerto..."),
        row("Rop", "机械钻速", "Механическая скорость", "ROP"),
        row("Channel ", "通道 ", "Канал ", "Canal "),
        row("Depth", nullptr, "Глубина", "Profundidad"),
        row("Zero", "零", "Ноль", "Cero"),
        row(nullptr, "空", "Пусто", "Vacío"),
    };
}

// Unescapes the body of a C++ string literal.
QString unescape(QStringView body) {
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        QChar c = body.at(i);
        if (c == u'\\' && i + 1 < body.size()) {
            const QChar n = body.at(++i);
            switch (n.unicode()) {
            case u'n':
                c = u'\n';
                break;
            case u't':
                c = u'\t';
                break;
            case u'r':
                c = u'\r';
                break;
            case u'0':
                c = QChar(0);
                break;
            default:
                c = n;
                break;
            }
        }
        out += c;
    }
    return out;
}

// Blanks out comments; string literals and line breaks stay where they are.
QString stripComments(const QString &src) {
    // Comment characters are replaced by blanks rather than removed. Offsets in the result
    // therefore match the source, and lineOf can count newlines to report the original line
    // numbers.
    QString out = src;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // Quoted literals are skipped whole, so "//" inside a string is not taken as a comment.
        // The inner loop jumps over the character after each backslash, so an escaped quote does
        // not end the literal.
        if (c == u'"' || c == u'\'') {
            for (++i; i < out.size() && out.at(i) != c; ++i)
                if (out.at(i) == u'\\') ++i;
        } else if (c == u'/' && i + 1 < out.size() && out.at(i + 1) == u'/') {
            // The blanking stops at the newline, which is kept so line counts stay right.
            for (; i < out.size() && out.at(i) != u'\n'; ++i)
                out[i] = u' ';
        } else if (c == u'/' && i + 1 < out.size() && out.at(i + 1) == u'*') {
            for (; i + 1 < out.size() && !(out.at(i) == u'*' && out.at(i + 1) == u'/'); ++i)
                if (out.at(i) != u'\n') out[i] = u' ';
            if (i + 1 < out.size()) out[i] = out[i + 1] = u' ';
        }
    }
    return out;
}

// The string literals of a piece of code; literals written next to each
// other count as one.
QStringList literalsIn(const QString &code) {
    // A match is one literal, with an optional u8, u, U or L prefix, plus any literals that follow
    // it separated only by whitespace. For example, "Port " "Setting..." is one match, and the
    // piece loop below joins it into "Port Setting...".
    static const QRegularExpression literal(QString::fromLatin1(
        R"re((?:u8|u|U|L)?"((?:[^"\\]|\\.)*)"(?:\s*(?:u8|u|U|L)?"((?:[^"\\]|\\.)*)")*)re"));
    // Each quoted body inside a joined match is captured without its quotes, unescaped, and
    // appended. The prefixes are left outside the captures.
    static const QRegularExpression piece(QString::fromLatin1(R"re("((?:[^"\\]|\\.)*)")re"));
    QStringList out;
    for (auto it = literal.globalMatch(code); it.hasNext();) {
        QString text;
        for (auto p = piece.globalMatch(it.next().captured(0)); p.hasNext();)
            text += unescape(p.next().capturedView(1));
        out << text;
    }
    return out;
}

// Index just past the bracket that closes the one at open; -1 when none.
qsizetype closing(const QString &s, qsizetype open) {
    // Only the bracket kind found at open is counted for depth. Anything other than ( or { is
    // treated as [ closing with ]. Quoted literals are skipped so brackets inside strings do not
    // count. For s = "f(a(b))" and open = 1, depth reaches 0 at index 6 and the result is 7.
    const QChar o = s.at(open);
    const QChar c = o == u'(' ? u')' : o == u'{' ? u'}' : u']';
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        if (ch == u'"' || ch == u'\'') {
            for (++i; i < s.size() && s.at(i) != ch; ++i)
                if (s.at(i) == u'\\') ++i;
        } else if (ch == o) {
            ++depth;
        } else if (ch == c && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// The top-level arguments of the call whose '(' is at open.
QStringList callArguments(const QString &s, qsizetype open) {
    // A call with no matching closing bracket yields an empty list, and scan then skips that site.
    const qsizetype end = closing(s, open);
    if (end < 0) return {};
    QStringList args;
    qsizetype start = open + 1;
    // Commas split arguments only at the top level of the call. Nested brackets and quoted
    // literals are jumped over, so `GetCaption(f(a, b), "x")` splits into "f(a, b)" and ` "x"`,
    // with surrounding whitespace kept.
    for (qsizetype i = open + 1; i < end - 1; ++i) {
        const QChar ch = s.at(i);
        if (ch == u'(' || ch == u'{' || ch == u'[') {
            // Stepping back by one makes the loop's ++i land just after the nested closer. An
            // unmatched nested bracket gives -2 here and stops the scan.
            i = closing(s, i) - 1;
            if (i < 0) break;
        } else if (ch == u'"' || ch == u'\'') {
            for (++i; i < end && s.at(i) != ch; ++i)
                if (s.at(i) == u'\\') ++i;
        } else if (ch == u',') {
            args << s.mid(start, i - start);
            start = i + 1;
        }
    }
    // The last argument runs up to just before the closing parenthesis. An empty call such as f()
    // therefore yields one empty argument, not an empty list.
    args << s.mid(start, end - 1 - start);
    return args;
}

// Gathers the English texts that a source file hands to GetCaption: literal
// arguments, arrays and lists that a call site indexes or loops over, and
// literal arguments of the functions and lambdas that pass one of their
// parameters on to GetCaption.
class CaptionKeyScanner {
public:
    // scan can be called once per file. m_path and m_text are replaced on each call, while keys
    // and unresolved keep accumulating across calls. Every resolve step searches m_text, so it
    // only sees the current file.
    void scan(const QString &path, const QString &source) {
        m_path = path;
        m_text = stripComments(source);
        // The word boundary also admits qualified calls such as mdMultiLang::GetCaption(, because
        // "::" is not a word character.
        static const QRegularExpression call(QString::fromLatin1(R"(\bGetCaption\s*\()"));
        for (auto it = call.globalMatch(m_text); it.hasNext();) {
            const auto m = it.next();
            // open is the offset of the '(' that ends the match, which callArguments and closing
            // expect.
            const qsizetype open = m.capturedEnd(0) - 1;
            if (isDeclaration(m.capturedStart(0))) continue;
            const QStringList args = callArguments(m_text, open);
            if (args.isEmpty()) continue;
            // Only the first argument of GetCaption is examined.
            addSite(args.first(), open);
        }
    }

    // Keys are stored exactly as written, so texts differing only in letter case are separate
    // entries. The coverage test compares them to the table ignoring case.
    QSet<QString> keys;
    QStringList unresolved; // "file:line: argument"

private:
    // "QString GetCaption(" declares or defines it.
    bool isDeclaration(qsizetype at) const {
        // The pattern is anchored at the end. The text from the start of the line up to GetCaption
        // must end in QString plus optional qualifiers, as in "QString mdMultiLang::". A call
        // inside an expression on such a line is not affected unless the line reads exactly like
        // that.
        static const QRegularExpression returnType(QString::fromLatin1(R"(QString\s+(?:\w+::)*$)"));
        // lastIndexOf returns -1 on the first line, which makes lineStart 0.
        const qsizetype lineStart = m_text.lastIndexOf(u'\n', at) + 1;
        return returnType.match(m_text.mid(lineStart, at - lineStart)).hasMatch();
    }

    // This is correct only because stripComments kept every newline at its place.
    int lineOf(qsizetype at) const { return int(m_text.left(at).count(u'\n')) + 1; }

    void addSite(const QString &arg, qsizetype at) {
        // A text read from a record: the literal names the field, not a key.
        static const QRegularExpression fieldRead(QString::fromLatin1(R"(\b[Ff]ield\s*\()"));
        // This check runs before the literal check. In `GetCaption(rs.Field("Name"))`, "Name" is a
        // column name, so the site is reported as unresolved instead of adding "Name" as a key.
        if (fieldRead.match(arg).hasMatch()) {
            unresolved
                << QStringLiteral("%1:%2: %3").arg(m_path).arg(lineOf(at)).arg(arg.simplified());
            return;
        }
        const QStringList lits = literalsIn(arg);
        // Every literal anywhere in the argument is taken as a key. `GetCaption(ok ? "Yes" :
        // "No")` adds both texts and skips name resolution.
        if (!lits.isEmpty()) {
            for (const QString &l : lits)
                keys.insert(l);
            return;
        }
        bool resolved = false;
        // The lookbehind skips names written after '.', '->', '::' or inside a longer word, so
        // members and qualified parts are not resolved. In `names[i].trimmed()`, only names and i
        // are candidates, and i is dropped as noise.
        static const QRegularExpression ident(QString::fromLatin1(R"((?<![.\w>:])([A-Za-z_]\w*))"));
        for (auto it = ident.globalMatch(arg); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (kNoise.contains(name)) continue;
            const QStringList found = resolve(name, at, 0);
            for (const QString &l : found)
                keys.insert(l);
            // The site counts as resolved if any one of its names yields literals. Names that
            // yield nothing are then not reported.
            resolved = resolved || !found.isEmpty();
        }
        if (!resolved)
            unresolved
                << QStringLiteral("%1:%2: %3").arg(m_path).arg(lineOf(at)).arg(arg.simplified());
    }

    // Only text before the call site is searched, and the last match found is used. The depth
    // limit stops chains of loop ranges that refer to one another after three hops.
    QStringList resolve(const QString &name, qsizetype at, int depth) const {
        if (depth > 3) return {};
        const QString before = m_text.left(at);
        const QString n = QRegularExpression::escape(name);
        // An array or list declared with its items.
        const QRegularExpression array(
            QString::fromLatin1(R"(\b%1\s*(?:\[[^\]]*\]\s*)?(?:=\s*)?\{)").arg(n));
        if (auto m = lastMatch(array, before); m) {
            const qsizetype open = m->capturedEnd(0) - 1;
            const qsizetype end = closing(m_text, open);
            if (end > 0) {
                const QString block = m_text.mid(open, end - open);
                // A block containing ';' holds statements, such as a function body, rather than a
                // list of items, so it is not read.
                if (!block.contains(u';')) return literalsIn(block);
            }
        }
        // A loop variable: its range is a braced list or another name.
        const QRegularExpression loop(
            QString::fromLatin1(R"(for\s*\(([^;:()]*\b%1\b[^;:()]*):\s*)").arg(n));
        if (auto m = lastMatch(loop, before); m) {
            const qsizetype start = m->capturedEnd(0);
            // A braced range such as `: {"Depth", "Rop"}` is read directly for its literals.
            if (m_text.at(start) == u'{') {
                const qsizetype end = closing(m_text, start);
                if (end > 0) return literalsIn(m_text.mid(start, end - start));
            }
            static const QRegularExpression range(QString::fromLatin1(R"(^([A-Za-z_]\w*)\s*\))"));
            // Otherwise the range must be a single identifier directly followed by ')', as in `:
            // kNames)`. That identifier is resolved from this point with one more level of depth.
            // Only the next 200 characters are examined.
            const auto r = range.match(m_text.mid(start, 200));
            if (r.hasMatch()) return resolve(r.captured(1), start, depth + 1);
        }
        // A parameter of the enclosing function or lambda: the literals its
        // callers in this file pass at that position.
        const QRegularExpression header(QString::fromLatin1(
            R"(\b([A-Za-z_]\w*)\s*(?:=\s*\[[^\]]*\]\s*)?\(([^()]*)\)\s*(?:const\s*)?(?:->\s*[\w:<>]+\s*)?\{)"));
        std::optional<QRegularExpressionMatch> fn;
        for (auto it = header.globalMatch(before); it.hasNext();) {
            auto m = it.next();
            // Control statements such as `if (ok) {` have the same shape and are skipped. The last
            // remaining header before the call site is the one used.
            if (kKeywords.contains(m.captured(1))) continue;
            fn = m;
        }
        if (fn) {
            const QStringList params = fn->captured(2).split(u',');
            // The parameter must end in the name, optionally followed by a default value. This
            // matches both "const QString &s" and "int n = 0".
            const QRegularExpression param(QString::fromLatin1(R"(\b%1\s*(?:=.*)?$)").arg(n));
            for (qsizetype k = 0; k < params.size(); ++k) {
                if (!param.match(params.at(k).trimmed()).hasMatch()) continue;
                return callerLiterals(fn->captured(1), int(k), fn->capturedStart(0));
            }
        }
        return {};
    }

    // Every call of function in the file is examined, whether it comes before or after the
    // definition. The definition's own header is skipped by comparing start offsets. Callers that
    // pass fewer arguments, or a variable at that position, add nothing, because only literals are
    // read here.
    QStringList callerLiterals(const QString &function, int index, qsizetype definition) const {
        QStringList out;
        const QRegularExpression call(
            QString::fromLatin1(R"((?<![\w:])%1\s*\()").arg(QRegularExpression::escape(function)));
        for (auto it = call.globalMatch(m_text); it.hasNext();) {
            const auto m = it.next();
            if (m.capturedStart(0) == definition) continue;
            const QStringList args = callArguments(m_text, m.capturedEnd(0) - 1);
            // A braced argument builds records; only a text argument is a key.
            if (index < args.size() && !args.at(index).contains(u'{'))
                out << literalsIn(args.at(index));
        }
        return out;
    }

    // This returns the final match of re in text, or an empty optional when there is none.
    static std::optional<QRegularExpressionMatch> lastMatch(const QRegularExpression &re,
                                                            const QString &text) {
        std::optional<QRegularExpressionMatch> last;
        for (auto it = re.globalMatch(text); it.hasNext();)
            last = it.next();
        return last;
    }

    // These are identifiers that appear in caption arguments but never name a list of texts. They
    // include string helpers, short loop counters and a few keywords, and they are never passed to
    // resolve.
    inline static const QSet<QString> kNoise = {QStringLiteral("QString"),
                                                QStringLiteral("QStringLiteral"),
                                                QStringLiteral("QLatin1String"),
                                                QStringLiteral("QLatin1StringView"),
                                                QStringLiteral("fromLatin1"),
                                                QStringLiteral("fromUtf8"),
                                                QStringLiteral("fromLocal8Bit"),
                                                QStringLiteral("toString"),
                                                QStringLiteral("u"),
                                                QStringLiteral("c"),
                                                QStringLiteral("i"),
                                                QStringLiteral("k"),
                                                QStringLiteral("mdMultiLang"),
                                                QStringLiteral("const"),
                                                QStringLiteral("static_cast"),
                                                QStringLiteral("trimmed")};
    // These are the words whose `word (...) {` form would otherwise pass for a function header.
    inline static const QSet<QString> kKeywords = {
        QStringLiteral("if"),     QStringLiteral("for"),   QStringLiteral("while"),
        QStringLiteral("switch"), QStringLiteral("catch"), QStringLiteral("return")};

    QString m_path;
    QString m_text;
};

// The Data Name column of the data items a new Monitor.mdb is seeded with.
QStringList seededDataNames() {
    // Missing the file or the DataItemList statement returns an empty list, so the coverage test
    // then adds no seeded names.
    QFile f(QStringLiteral(OVIX_SOURCE_DIR "/data/monitor-seed.sql"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString sql = QString::fromUtf8(f.readAll());
    const qsizetype start = sql.indexOf(QLatin1String("\"DataItemList\""));
    if (start < 0) return {};
    // Rows are read only up to the first ';' after the table name.
    const qsizetype end = sql.indexOf(u';', start);
    // With the multiline option, ^ matches at each line start. Each row must therefore open its
    // own line with ( followed by a single-quoted value. A value such as 'Hook''s Load' matches,
    // and the next line turns the doubled quote back into one.
    static const QRegularExpression first(QString::fromLatin1(R"(^\s*\(\s*'((?:[^']|'')*)')"),
                                          QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = first.globalMatch(sql.mid(start, end - start)); it.hasNext();)
        out << it.next().captured(1).replace(QLatin1String("''"), QLatin1String("'"));
    return out;
}

} // namespace

class tst_Captions : public QObject {
    Q_OBJECT

private:
    // A new environment is built for every test function by init and released by cleanup.
    std::unique_ptr<ovixtest::TempEnv> env;
    // The folder of the caption database as the profile names it.
    QString captionFile() const { return env->path(QStringLiteral("c/Ovix/qorDllStr.mdb")); }
    void writeProfileText(const QByteArray &text) {
        // The profile is written as raw bytes with truncation. This lets installFolder feed line
        // endings and byte sequences that a text writer would alter.
        QFile f(QDir(env->windir()).filePath(QStringLiteral("VRNQOR.INI")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void init() {
        env = std::make_unique<ovixtest::TempEnv>();
        QVERIFY(env->isValid());
        env->setEnv("OVIX_DRIVE_C", env->path(QStringLiteral("c")));
        env->writeProfile(QStringLiteral("c:\\Ovix\\"));
        // gLangID and gCaptionTable are process-wide. They are reset before and after each test,
        // so a table or language left by one test cannot change the results of the next.
        gLangID = 0;
        gCaptionTable = {};
    }
    void cleanup() {
        gLangID = 0;
        gCaptionTable = {};
        env.reset();
    }

    void installFolder_data() {
        QTest::addColumn<QByteArray>("profile"); // empty: no profile file
        QTest::addColumn<QString>("appPath");
        QTest::addColumn<QString>("installPath");
        const QString vrnqor = QStringLiteral("c:\\Vrnqor\\");
        const QString qor = QStringLiteral("c:\\Qor\\");
        QTest::newRow("no file") << QByteArray() << vrnqor << qor;
        QTest::newRow("backslash appended")
            << QByteArray("[VRNQOR]\nVRNPath=d:\\Rig\n") << "d:\\Rig\\"
            << "d:\\Rig\\";
        QTest::newRow("backslash kept")
            << QByteArray("[VRNQOR]\r\nVRNPath=d:\\Rig\\\r\n") << "d:\\Rig\\"
            << "d:\\Rig\\";
        QTest::newRow("letter case of section and key")
            << QByteArray("[vrnqor]\nvrnpath=d:\\Rig\n") << "d:\\Rig\\"
            << "d:\\Rig\\";
        QTest::newRow("empty value") << QByteArray("[VRNQOR]\nVRNPath=\n") << vrnqor << qor;
        QTest::newRow("other section")
            << QByteArray("[Other]\nVRNPath=d:\\Rig\n[VRNQOR]\nPath=d:\\x\n") << vrnqor << qor;
        // The explicit size of 12 keeps the bytes after the embedded zero byte, which a C string
        // would cut off.
        QTest::newRow("garbled") << QByteArray("\xff\xfe\x00\x01[[=\x80\n=\n[", 12) << vrnqor
                                 << qor;
        // The value is 3 + 197 = 200 characters. The expected path is its first 127 characters
        // with a backslash appended.
        const QString longValue = QStringLiteral("d:\\") + QString(197, u'x');
        QTest::newRow("200 characters cut to 127")
            << ("[VRNQOR]\nVRNPath=" + longValue.toLatin1() + "\n") << longValue.left(127) + u'\\'
            << longValue.left(127) + u'\\';
        // The value has 3 + 123 = 126 characters before its backslash, so the 127th character is
        // that backslash. The cut value already ends in one, and none is added.
        const QString cutAtBackslash =
            QStringLiteral("d:\\") + QString(123, u'a') + QStringLiteral("\\bbbb");
        QTest::newRow("cut after a backslash")
            << ("[VRNQOR]\nVRNPath=" + cutAtBackslash.toLatin1() + "\n") << cutAtBackslash.left(127)
            << cutAtBackslash.left(127);
    }
    void installFolder() {
        QFETCH(QByteArray, profile);
        QFETCH(QString, appPath);
        QFETCH(QString, installPath);
        // init already wrote a profile, so it is removed first. The "no file" row then really has
        // no file.
        QFile::remove(QDir(env->windir()).filePath(QStringLiteral("VRNQOR.INI")));
        if (!profile.isEmpty()) writeProfileText(profile);
        // gAppPath is cleared so GetAppPath must compute it again from this row's profile rather
        // than keep a value from an earlier row.
        mMonitor::gAppPath.clear();
        mMonitor::GetAppPath();
        QCOMPARE(mMonitor::gAppPath, appPath);
        QCOMPARE(mdMultiLang::GetInstallPath(), installPath);
    }

    void letterIndex() {
        writeCaptionDb(captionFile(), smallTable());
        LoadCaptions();
        const auto &t = gCaptionTable;
        // The 13 rows load as: 1 the Null English, 2 " Parameter List:", 3 "&Start", 4 "1 hour", 5
        // Apply, 6 Channel, 7 Depth, 8 Mark, 9 MARK, 10 Port Setting..., 11 Rop, 12 Zero, 13 Zoom.
        QCOMPARE(t.CaptionCount, int16_t(13));
        // The layout is one unused slot 0, then English at 1..13. Language L of row i sits at L *
        // 13 + i.
        QCOMPARE(t.Captions.size(), size_t(4 * 13 + 1));
        // Entry 0 is the first non-letter row. Entries 1 to 26 are the first row of A to Z. A
        // letter with no rows holds the start of the next filled letter, so B equals C at 6 and E
        // to M all hold 8. The last entry holds 13, the row count.
        const std::array<int16_t, 28> expected = {1,  5,  6,  6,  7,  8,  8,  8,  8,  8,
                                                  8,  8,  8,  8,  10, 10, 10, 11, 11, 12,
                                                  12, 12, 12, 12, 12, 12, 12, 13};
        QCOMPARE(t.LetterStart, expected);
        QVERIFY(t.Captions[0].isEmpty());
        QVERIFY(t.Captions[1].isEmpty()); // the row without English comes first
        QCOMPARE(t.Captions[13], QStringLiteral("Zoom"));
        // 2 * 13 + 13 is the Russian cell of row 13, "Zoom".
        QCOMPARE(t.Captions[2 * 13 + 13], QStringLiteral("Масштаб"));
        QVERIFY(t.Captions[13 + 7].isEmpty()); // Null Chinese of Depth
    }

    void lookup_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English never looks up") << 0 << "&Start"
                                                << "&Start";
        QTest::newRow("Chinese") << 1 << "&Start"
                                 << "开始(&S)";
        QTest::newRow("Russian, other letter case") << 2 << "&sTART"
                                                    << "&Старт";
        QTest::newRow("Spanish") << 3 << "&Start"
                                 << "&Iniciar";
        // The table key is "&Start", so the text without the ampersand is expected to miss and
        // come back unchanged.
        QTest::newRow("ampersand counts") << 1 << "Start"
                                          << "Start";
        QTest::newRow("capitals") << 1 << "PORT SETTING..."
                                  << "端口设置...";
        QTest::newRow("dots count") << 1 << "Port Setting"
                                    << "Port Setting";
        QTest::newRow("trailing blank counts") << 2 << "Channel"
                                               << "Channel";
        QTest::newRow("with trailing blank") << 2 << "Channel "
                                             << "Канал ";
        QTest::newRow("leading blank") << 3 << " Parameter List:"
                                       << " Lista de parámetros:";
        QTest::newRow("digit") << 2 << "1 hour"
                               << "1 час";
        // "Mark" and "MARK" match the same text ignoring case. The first one loaded is used even
        // though its Russian is empty, so the input comes back rather than the Russian of "MARK".
        QTest::newRow("first of same rows, empty Russian") << 2 << "Mark"
                                                           << "Mark";
        QTest::newRow("first of same rows, Chinese") << 1 << "mark"
                                                     << "标志";
        QTest::newRow("Null Chinese") << 1 << "Depth"
                                      << "Depth";
        QTest::newRow("Null Chinese, Russian there") << 2 << "Depth"
                                                     << "Глубина";
        QTest::newRow("letter without rows") << 1 << "Quit"
                                             << "Quit";
        QTest::newRow("Z, last row") << 2 << "ZOOM"
                                     << "Масштаб";
        QTest::newRow("Z") << 3 << "Zero"
                           << "Cero";
        QTest::newRow("not in table") << 1 << "Rig"
                                      << "Rig";
        QTest::newRow("first of its letter") << 1 << "Rop"
                                             << "机械钻速";
        QTest::newRow("empty text") << 1 << ""
                                    << "";
        // Languages outside 1 to 3, including -1, are expected to return the text unchanged, even
        // for rows that exist.
        QTest::newRow("language 4") << 4 << "&Start"
                                    << "&Start";
        QTest::newRow("language 5") << 5 << "Apply"
                                    << "Apply";
        QTest::newRow("language 6") << 6 << "Zoom"
                                    << "Zoom";
        QTest::newRow("language -1, last row") << -1 << "Zoom"
                                               << "Zoom";
        QTest::newRow("language -1") << -1 << "Apply"
                                     << "Apply";
    }
    void lookup() {
        QFETCH(int, lang);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Each data row writes and loads the table again, because init clears the global table
        // before every row.
        writeCaptionDb(captionFile(), smallTable());
        LoadCaptions();
        gLangID = lang;
        QCOMPARE(GetCaption(text), expected);
    }

    void noGroupZeroRows() {
        writeCaptionDb(captionFile(), {row("Start", "开始", "Старт", "Iniciar"),
                                       row("Apply", "应用", "Применить", "Aplicar")});
        LoadCaptions();
        // With no non-letter rows, entry 0 is 0. Texts starting with '&' or a digit must then miss
        // without reading any row.
        QCOMPARE(gCaptionTable.LetterStart[0], int16_t(0));
        gLangID = 1;
        QCOMPARE(GetCaption(QStringLiteral("&Start")), QStringLiteral("&Start"));
        QCOMPARE(GetCaption(QStringLiteral("1 hour")), QStringLiteral("1 hour"));
        QCOMPARE(GetCaption(QStringLiteral("start")), QStringLiteral("开始"));
    }

    void textsAfterZ() {
        // Texts starting after "z" in the character order are group 0 too:
        // they must load ahead of the lettered rows to be found.
        writeCaptionDb(captionFile(),
                       {row("Zoom", "缩放", "Масштаб", "Zoom"), row("°C", "摄氏度", "°C", "°C"),
                        row("Apply", "应用", "Применить", "Aplicar"),
                        row("~Tilde", "波浪", "Тильда", "Tilde")});
        LoadCaptions();
        // Rows 1 and 2 are "°C" and "~Tilde". Group A starts at 3 with Apply, and Zoom is row 4.
        QCOMPARE(gCaptionTable.LetterStart[0], int16_t(1));
        QCOMPARE(gCaptionTable.LetterStart[1], int16_t(3));
        gLangID = 1;
        QCOMPARE(GetCaption(QStringLiteral("°C")), QStringLiteral("摄氏度"));
        QCOMPARE(GetCaption(QStringLiteral("~tilde")), QStringLiteral("波浪"));
        QCOMPARE(GetCaption(QStringLiteral("zoom")), QStringLiteral("缩放"));
    }

    void fallbackFolder() {
        // Without a profile the caption database is looked for in c:\Qor\.
        QFile::remove(QDir(env->windir()).filePath(QStringLiteral("VRNQOR.INI")));
        writeCaptionDb(env->path(QStringLiteral("c/Qor/qorDllStr.mdb")),
                       {row("Apply", "应用", "Применить", "Aplicar")});
        LoadCaptions();
        gLangID = 2;
        QCOMPARE(GetCaption(QStringLiteral("Apply")), QStringLiteral("Применить"));
    }

    void badDatabase_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not a database") << "text";
        QTest::newRow("no table") << "no table";
        QTest::newRow("no English column") << "no English";
        QTest::newRow("no rows") << "empty";
    }
    void badDatabase() {
        QFETCH(QString, kind);
        // A table loaded before is replaced, not kept.
        writeCaptionDb(captionFile(), smallTable());
        LoadCaptions();
        QCOMPARE(gCaptionTable.CaptionCount, int16_t(13));

        // For "missing", nothing is written after this removal.
        QFile::remove(captionFile());
        if (kind == u"text") {
            QFile f(captionFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("English\tChinese\nApply\t应用\n");
        } else if (kind == u"no table") {
            writeCaptionDb(captionFile(), smallTable(), kAllColumns, QStringLiteral("Captions"));
        } else if (kind == u"no English") {
            writeCaptionDb(
                captionFile(), smallTable(),
                {QStringLiteral("Chinese"), QStringLiteral("Russian"), QStringLiteral("Spanish")});
        } else if (kind == u"empty") {
            writeCaptionDb(captionFile(), {});
        }
        LoadCaptions();
        QCOMPARE(gCaptionTable.CaptionCount, int16_t(0));
        // Every bad case must leave lookups returning their input for all three languages.
        for (int lang = 1; lang <= 3; ++lang) {
            gLangID = lang;
            QCOMPARE(GetCaption(QStringLiteral("Apply")), QStringLiteral("Apply"));
            QCOMPARE(GetCaption(QStringLiteral("&Start")), QStringLiteral("&Start"));
        }
    }

    void missingLanguageColumn() {
        writeCaptionDb(
            captionFile(), smallTable(),
            {QStringLiteral("English"), QStringLiteral("Chinese"), QStringLiteral("Spanish")});
        LoadCaptions();
        gLangID = 1;
        // Without a Russian column, only Russian lookups return the input. Chinese and Spanish
        // still resolve by column name.
        QCOMPARE(GetCaption(QStringLiteral("Apply")), QStringLiteral("应用"));
        gLangID = 2;
        QCOMPARE(GetCaption(QStringLiteral("Apply")), QStringLiteral("Apply"));
        gLangID = 3;
        QCOMPARE(GetCaption(QStringLiteral("Apply")), QStringLiteral("Aplicar"));
    }

    void languageColumnsByName() {
        // Column order and letter case of the names do not matter.
        writeCaptionDb(captionFile(), smallTable(),
                       {QStringLiteral("English"), QStringLiteral("Spanish"),
                        QStringLiteral("Russian"), QStringLiteral("Chinese")});
        LoadCaptions();
        gLangID = 3;
        QCOMPARE(GetCaption(QStringLiteral("Apply")), QStringLiteral("Aplicar"));
        gLangID = 1;
        QCOMPARE(GetCaption(QStringLiteral("Apply")), QStringLiteral("应用"));
    }

    // Every row of the shipped table is found by the lookup (so its order
    // suits the letter index), carries all three translations and keeps the
    // access key.
    void shippedTableRows() {
        const QString shipped = QStringLiteral(OVIX_BINARY_DIR "/bin/qorDllStr.mdb");
        QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
        // Drive q: is mapped to the build's bin folder, and the profile points there, so
        // LoadCaptions reads the shipped table.
        env->setEnv("OVIX_DRIVE_Q", QStringLiteral(OVIX_BINARY_DIR "/bin"));
        env->writeProfile(QStringLiteral("q:\\"));
        LoadCaptions();
        const auto &t = gCaptionTable;
        const int n = t.CaptionCount;
        // This is a sanity floor: a table that failed to load would give 0 rows and pass the
        // checks below trivially.
        QVERIFY(n > 200);
        QStringList problems;
        QSet<QString> seen;
        for (int i = 1; i <= n; ++i) {
            const QString english = t.Captions[i];
            // Repeats are compared in upper case, matching the lookup. A repeated text could never
            // be reached, because the lookup returns the first matching row.
            if (seen.contains(english.toUpper()))
                problems << QStringLiteral("repeated: ") + english;
            seen.insert(english.toUpper());
            for (int lang = 1; lang <= 3; ++lang) {
                const QString translated = t.Captions[size_t(lang) * n + i];
                if (translated.isEmpty())
                    problems << QStringLiteral("no translation %1: %2").arg(lang).arg(english);
                // The access-key check applies only when the English has exactly one '&'. The
                // translation must then also have exactly one.
                if (english.count(u'&') == 1 && translated.count(u'&') != 1)
                    problems << QStringLiteral("access key %1: %2").arg(lang).arg(english);
                gLangID = lang;
                // Comparing with the exact stored cell also catches rows the letter index cannot
                // reach because of their position.
                if (GetCaption(english) != translated)
                    problems << QStringLiteral("not found %1: %2").arg(lang).arg(english);
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // The shipped table covers every text the code hands to GetCaption.
    void shippedTableCoversCode() {
        CaptionKeyScanner scanner;
        for (const char *area : {"engine", "setup", "display"}) {
            QDirIterator it(QStringLiteral(OVIX_SOURCE_DIR "/") + QLatin1String(area),
                            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // Paths are made relative to the source folder. Unresolved entries then read like
                // "engine/mRTUnit.cpp:12: ...", which the filter below matches by prefix.
                if (path.endsWith(QLatin1String("/mdMultiLang.cpp"))) continue;
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                scanner.scan(QDir(QStringLiteral(OVIX_SOURCE_DIR)).relativeFilePath(path),
                             QString::fromUtf8(f.readAll()));
            }
        }
        QSet<QString> keys = scanner.keys;
        // Setting this environment variable prints the gathered texts in sorted order.
        if (qEnvironmentVariableIsSet("OVIX_LIST_CAPTION_KEYS")) {
            QStringList sorted(keys.begin(), keys.end());
            sorted.sort();
            qInfo("texts in the code:\n%s", qPrintable(sorted.join(u'\n')));
        }

        // Unit and category names: as the catalogue passes them.
        gLangID = 0;
        mRTUnit::InitUnits();
        // Index 0 of the category list is skipped. The 17 categories from 1 up match the 17 unit
        // lists added below.
        for (size_t i = 1; i < mRTUnit::gUnitCategories.size(); ++i)
            keys.insert(mRTUnit::gUnitCategories[i]);
        const auto &c = mRTUnit::gUnitCatalogue;
        auto addUnits = [&](const auto &units) {
            for (const UnitDef &u : units)
                if (!u.Unit.isEmpty()) keys.insert(u.Unit);
        };
        addUnits(c.LengthUnits), addUnits(c.VelocityUnits), addUnits(c.RopUnits);
        addUnits(c.RpmUnits), addUnits(c.FlowRateUnits), addUnits(c.PumpStrokeUnits);
        addUnits(c.TorqueUnits), addUnits(c.ForceUnits), addUnits(c.PressureUnits);
        addUnits(c.StressUnits), addUnits(c.LoadUnits), addUnits(c.MudWeightUnits);
        addUnits(c.TemperatureUnits), addUnits(c.DogLegUnits), addUnits(c.DegreeUnits);
        addUnits(c.VolumeUnits), addUnits(c.ConductivityUnits);
        // This guard fails if a category is added or removed, which would mean the unit lists
        // above no longer match the catalogue.
        QCOMPARE(mRTUnit::gUnitCategories.size(), size_t(18));

        // Parameter names of a new Monitor.mdb are shown through the captions.
        for (const QString &name : seededDataNames())
            keys.insert(name);

        // Call sites whose texts come from the database or from the units
        // catalogue run above.
        QStringList unresolved;
        for (const QString &site : std::as_const(scanner.unresolved)) {
            // Sites in mRTUnit.cpp are dropped here because their texts come from the catalogue
            // added above.
            if (site.startsWith(QLatin1String("engine/mRTUnit.cpp"))) continue;
            // This also drops the field-read sites that addSite reported, along with any other
            // site whose argument mentions field.
            if (site.contains(QLatin1String("field")) || site.contains(QLatin1String("Field")))
                continue;
            unresolved << site;
        }
        // The remaining sites are printed before the table checks. They still fail the test at the
        // final check.
        if (!unresolved.isEmpty())
            qWarning("GetCaption call sites whose texts could not be gathered:\n%s",
                     qPrintable(unresolved.join(u'\n')));

        env->setEnv("OVIX_DRIVE_Q", QStringLiteral(OVIX_BINARY_DIR "/bin"));
        env->writeProfile(QStringLiteral("q:\\"));
        // The shipped table is loaded again here, after the scanning and the catalogue run.
        LoadCaptions();
        const auto &t = gCaptionTable;
        const int n = t.CaptionCount;
        QStringList missing;
        for (const QString &key : std::as_const(keys)) {
            if (key.isEmpty()) continue;
            int found = 0;
            // found is the 1-based index of the first row equal to the key ignoring case, or 0
            // when there is none.
            for (int i = 1; i <= n && !found; ++i)
                if (t.Captions[i].toUpper() == key.toUpper()) found = i;
            if (!found) {
                missing << u'"' + key + u'"';
                continue;
            }
            for (int lang = 1; lang <= 3; ++lang) {
                gLangID = lang;
                // Each language must have a non-empty cell and must come back from GetCaption
                // itself. A key that only matches a later duplicate row, or a row the index cannot
                // reach, is reported per language.
                if (t.Captions[size_t(lang) * n + found].isEmpty() ||
                    GetCaption(key) != t.Captions[size_t(lang) * n + found])
                    missing << QStringLiteral("\"%1\" (language %2)").arg(key).arg(lang);
            }
        }
        missing.sort();
        // qsizetype is cast to long long to match %lld on every platform.
        qInfo("%lld texts gathered from the code, %d rows in the shipped table",
              static_cast<long long>(keys.size()), n);
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not in the caption table:\n") + missing.join(u'\n')));
        QVERIFY2(unresolved.isEmpty(), qPrintable(unresolved.join(u'\n')));
    }
};

// This uses a main without GUI for the test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Captions)
#include "tst_captions.moc"
