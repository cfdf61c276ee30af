// ovix-captiondb CAPTIONS.TSV OUTPUT.MDB
//
// Writes the caption table qorOvix (ID, English, Chinese, Russian, Spanish)
// from a tab-separated UTF-8 text file whose first line names the columns.
// Cells are kept exactly as written, leading and trailing blanks included:
// the English texts are the lookup keys. Lines starting with "# " group the
// file for review and are skipped.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The header line must equal these four names exactly, in this order and letter case. Its size of
// four is also the cell count every data row must have. The ID column is not in the file; it is
// numbered when the rows are written.
const QStringList kColumns = {QStringLiteral("English"), QStringLiteral("Chinese"),
                              QStringLiteral("Russian"), QStringLiteral("Spanish")};

// Prints to stderr and ends the process with status 1, so no caller ever continues past it. Usage
// errors return 2 instead, which lets scripts tell bad arguments from bad data.
void fail(const QString &message) {
    std::fprintf(stderr, "ovix-captiondb: %s\n", qPrintable(message));
    std::exit(1);
}

// Deleters for std::unique_ptr, so the connection and the prepared statement are released when
// their owners go out of scope or are reset.
struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};

// Runs SQL that returns no rows. SQLite allocates the error text, so it is copied into a QString
// before sqlite3_free releases it and fail ends the run.
void exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        fail(text);
    }
}

QList<QStringList> readCaptions(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Reads the whole file at once and splits on line feeds only. A final newline leaves one empty
    // string at the end, which is dropped, so "A\nB\n" yields two lines; a file that is empty or
    // holds a lone newline fails.
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) fail(QStringLiteral("%1 is empty").arg(path));

    auto cells = [](QString line) {
        // Removes one trailing carriage return so files with CRLF endings split the same as LF
        // ones; tabs alone separate cells and nothing is trimmed.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        return line.split(QLatin1Char('\t'));
    };
    if (cells(lines.first()) != kColumns)
        fail(QStringLiteral("%1:1: the header must be %2").arg(path, kColumns.join(u"<tab>")));

    QList<QStringList> rows;
    QHash<QString, int> seen; // upper-cased English -> line
    for (int n = 1; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        // Only a hash followed by a space marks a comment; "#x" is read as a data row.
        if (lines.at(n).startsWith(QLatin1String("# "))) continue;
        QStringList row = cells(lines.at(n));
        // A line with no tab and only blanks is skipped, but "\t\t\t" gives four empty cells and
        // stops at the empty-English check below.
        if (row.size() == 1 && row.first().trimmed().isEmpty()) continue;
        // Three tabs make four cells; one tab too many gives five and fails with "PATH:7: 5 cells,
        // expected 4".
        if (row.size() != kColumns.size())
            fail(QStringLiteral("%1:%2: %3 cells, expected %4")
                     .arg(path)
                     .arg(lineNo)
                     .arg(row.size())
                     .arg(kColumns.size()));
        // Only the English cell must be filled; the other three may be empty and are later stored
        // as NULL.
        if (row.first().isEmpty())
            fail(QStringLiteral("%1:%2: empty English text").arg(path).arg(lineNo));
        // The lookup ignores letter case and stops at the first match, so a
        // second row with the same key could never be found.
        const QString key = row.first().toUpper();
        if (seen.contains(key))
            fail(QStringLiteral("%1:%2: \"%3\" repeats line %4")
                     .arg(path)
                     .arg(lineNo)
                     .arg(row.first())
                     .arg(seen.value(key)));
        // The first line that uses a key is the one remembered and reported.
        seen.insert(key, lineNo);
        rows.append(row);
    }
    return rows;
}

void writeDatabase(const QString &path, const QList<QStringList> &rows) {
    const QString temp = path + QStringLiteral(".tmp");
    // Clears any scratch file left behind earlier, since CREATE TABLE would otherwise fail on the
    // table that already exists in it.
    QFile::remove(temp);
    sqlite3 *raw = nullptr;
    // sqlite3_open can hand back a connection even when it fails, so that connection is closed
    // before the error is reported.
    if (sqlite3_open(QFile::encodeName(temp).constData(), &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        fail(QStringLiteral("cannot create %1").arg(temp));
    }
    std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    exec(db.get(), "CREATE TABLE qorOvix (ID INTEGER PRIMARY KEY, English TEXT, Chinese TEXT, "
                   "Russian TEXT, Spanish TEXT)");
    // All inserts run in one transaction, so no row is committed before COMMIT.
    exec(db.get(), "BEGIN");
    sqlite3_stmt *rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(),
                           "INSERT INTO qorOvix (ID, English, Chinese, Russian, Spanish) "
                           "VALUES (?, ?, ?, ?, ?)",
                           -1, &rawStatement, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db.get())));
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> insert(rawStatement);
    // IDs run 1, 2, 3 in file order over the kept rows only, so comment and blank lines take no
    // number.
    int id = 0;
    for (const QStringList &row : rows) {
        sqlite3_bind_int(insert.get(), 1, ++id);
        // Cell c goes to parameter c + 2 because parameter 1 is the ID. readCaptions guarantees
        // four cells, so parameters 2 to 5 are all rebound on every row.
        for (int c = 0; c < row.size(); ++c) {
            const QByteArray utf8 = row.at(c).toUtf8();
            // Empty translations are stored as NULL rather than empty text. SQLITE_TRANSIENT makes
            // SQLite copy the bytes, since utf8 is destroyed at the end of each iteration.
            if (row.at(c).isEmpty())
                sqlite3_bind_null(insert.get(), c + 2);
            else
                sqlite3_bind_text(insert.get(), c + 2, utf8.constData(), int(utf8.size()),
                                  SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert.get()) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(db.get())));
        // Reset makes the statement runnable again for the next row; the bindings are overwritten
        // there rather than cleared.
        sqlite3_reset(insert.get());
    }
    // The statement is finalized, the transaction committed and the connection closed, in that
    // order, before the scratch file is moved.
    insert.reset();
    exec(db.get(), "COMMIT");
    db.reset();

    // Replace the old file only once the new one is complete.
    QFile::remove(path);
    // QFile::rename does not overwrite an existing file, which is why the old one is removed just
    // before.
    if (!QFile::rename(temp, path)) fail(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

// Names what was wrong, then how the command goes.
int usage(const QString &why) {
    std::fprintf(stderr,
                 "ovix-captiondb: %s\n"
                 "usage: ovix-captiondb CAPTIONS.TSV OUTPUT.MDB   (ovix-captiondb --help tells "
                 "more)\n",
                 qPrintable(why));
    return 2;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args;
    // Arguments are checked in order, so --help or --version answers at once unless an unknown
    // option comes earlier. A lone "-" counts as an argument, not an option.
    for (const QString &a : app.arguments().mid(1)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::printf("usage: ovix-captiondb CAPTIONS.TSV OUTPUT.MDB\n\n"
                        "Builds the caption database qorDllStr.mdb (table qorOvix: English,\n"
                        "Chinese, Russian, Spanish) from the tab-separated caption texts; the\n"
                        "build runs it on data/captions.tsv. OUTPUT.MDB is replaced once the\n"
                        "new file is complete.\n\n"
                        "ovix-captiondb --version prints the version.\n");
            return 0;
        }
        if (a == QLatin1String("--version")) {
            std::printf("ovix-captiondb %s\n", OVIX_VERSION);
            return 0;
        }
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return usage(QStringLiteral("unknown option \"%1\"").arg(a));
        args << a;
    }
    // Exactly two plain arguments are taken: the captions file first, then the output.
    if (args.size() < 2) return usage(QStringLiteral("CAPTIONS.TSV and OUTPUT.MDB expected"));
    if (args.size() > 2) return usage(QStringLiteral("unexpected argument \"%1\"").arg(args.at(2)));
    const QList<QStringList> rows = readCaptions(args.at(0));
    writeDatabase(args.at(1), rows);
    // Reports how many rows were written, naming only the output's file name, not its folder.
    std::printf("ovix-captiondb: %lld captions written to %s\n",
                static_cast<long long>(rows.size()), qPrintable(QFileInfo(args.at(1)).fileName()));
    return 0;
}
