/*
 * Keeps per-user registrations as a text file of bracketed keys holding name=value lines, parsed
 * in full into a list of sections on every call. value reads without locking. write and remove
 * take a lock file beside the registry, re-read the file under that lock, edit the list in memory
 * and write it back through QSaveFile, so a reader sees either the old file or the new one. Keys
 * and names compare without regard to case, and an empty name is stored as "@".
 */
#include "registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QTextStream>

namespace automation::registry {

namespace {

// Sections and pairs keep file order and nothing merges repeats, so a key written twice in the
// file gives two sections, and lookups see only the first.
struct Section {
    QString key;
    QList<std::pair<QString, QString>> values;
};

using Document = QList<Section>;

const QString kDefaultName = QStringLiteral("@");

QString storedName(const QString &name) {
    return name.isEmpty() ? kDefaultName : name;
}

bool sameKey(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Document readDocument(const QString &path) {
    Document doc;
    QFile f(path);
    // A missing or unreadable file reads as an empty document.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return doc;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    Section *current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            doc.append(Section{t.mid(1, t.size() - 2).trimmed(), {}});
            current = &doc.last();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' and pairs before the first section are dropped. Splitting at the first
        // '=' lets a value contain '=': "a=b=c" gives name a and value "b=c". The name is trimmed;
        // the value is kept as written.
        if (eq < 0 || !current) continue;
        current->values.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return doc;
}

bool writeDocument(const QString &path, const Document &doc, QString *error) {
    bool empty = true;
    for (const Section &s : doc)
        empty = empty && s.values.isEmpty();
    // When no section holds any value, the file is deleted rather than left with only its header.
    if (empty) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error) *error = QStringLiteral("Cannot remove %1").arg(path);
            return false;
        }
        return true;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    out << "; Per-user registration of in-process components.\n";
    for (const Section &s : doc) {
        if (s.values.isEmpty()) continue;
        out << '[' << s.key << "]\n";
        for (const auto &[name, value] : s.values)
            out << name << '=' << value << '\n';
    }
    out.flush();
    // commit replaces the file in one step; if it fails, the previous file stays as it was.
    if (!f.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

Section *findSection(Document &doc, const QString &key) {
    for (Section &s : doc)
        if (sameKey(s.key, key)) return &s;
    return nullptr;
}

// Rejects anything that would not read back unchanged. Line breaks would split the line, ']' would
// end the section header, '=' in a name would move the split, and spaces around a key or name
// would be trimmed by readDocument.
bool validEntry(const Entry &e) {
    const auto bad = [](const QString &s) {
        return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
    };
    return !e.key.trimmed().isEmpty() && !bad(e.key) && !bad(e.name) && !bad(e.value) &&
           !e.key.contains(QLatin1Char(']')) && !e.name.contains(QLatin1Char('=')) &&
           e.name.trimmed() == e.name && e.key.trimmed() == e.key;
}

// Serialises writers of the file across processes.
class FileLock {
public:
    explicit FileLock(const QString &path) : m_lock(path + QStringLiteral(".lock")) {
        // A lock older than 10 s is treated as left behind; acquiring it waits up to 5 s.
        m_lock.setStaleLockTime(10000);
        m_ok = m_lock.tryLock(5000);
    }
    bool ok() const { return m_ok; }

private:
    QLockFile m_lock;
    bool m_ok = false;
};

} // namespace

QString filePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/ovix/registry.ini");
}

std::optional<QString> value(const QString &key, const QString &name) {
    Document doc = readDocument(filePath());
    const Section *s = findSection(doc, key);
    if (!s) return std::nullopt;
    const QString wanted = storedName(name);
    for (const auto &[n, v] : s->values)
        if (sameKey(n, wanted)) return v;
    return std::nullopt;
}

bool write(const QList<Entry> &entries, QString *error) {
    // Every entry is checked before anything is touched, so one bad entry means nothing is
    // written.
    for (const Entry &e : entries) {
        if (!validEntry(e)) {
            if (error) *error = QStringLiteral("Invalid registry entry under %1").arg(e.key);
            return false;
        }
    }
    const QString path = filePath();
    // The folder must exist before the lock file can be created inside it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error) *error = QStringLiteral("Cannot create the folder of %1").arg(path);
        return false;
    }
    FileLock lock(path);
    if (!lock.ok()) {
        if (error) *error = QStringLiteral("%1 is locked by another process").arg(path);
        return false;
    }
    // Reading only after the lock is held keeps changes that another writer made in the meantime.
    Document doc = readDocument(path);
    for (const Entry &e : entries) {
        Section *s = findSection(doc, e.key);
        if (!s) {
            doc.append(Section{e.key, {}});
            s = &doc.last();
        }
        const QString name = storedName(e.name);
        bool replaced = false;
        // Every pair matching the name is updated. Within one call, a later entry for the same key
        // and name wins.
        for (auto &[n, v] : s->values) {
            if (sameKey(n, name)) {
                v = e.value;
                replaced = true;
            }
        }
        if (!replaced) s->values.append({name, e.value});
    }
    return writeDocument(path, doc, error);
}

bool remove(const QList<Entry> &entries, QString *error) {
    const QString path = filePath();
    // When the file is absent there is nothing to remove, so no lock is taken.
    if (!QFile::exists(path)) return true;
    FileLock lock(path);
    if (!lock.ok()) {
        if (error) *error = QStringLiteral("%1 is locked by another process").arg(path);
        return false;
    }
    Document doc = readDocument(path);
    for (const Entry &e : entries) {
        Section *s = findSection(doc, e.key);
        if (!s) continue;
        const QString name = storedName(e.name);
        s->values.removeIf([&](const auto &nv) { return sameKey(nv.first, name); });
    }
    // Keys emptied by this call are dropped; writeDocument then deletes the file if no key
    // remains.
    doc.removeIf([](const Section &s) { return s.values.isEmpty(); });
    return writeDocument(path, doc, error);
}

} // namespace automation::registry
