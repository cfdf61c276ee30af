#pragma once
// A small data-access layer over SQLite in the manner of the toolkit's
// database objects. Every value reaches SQLite as a bound parameter.
// Failures throw vb::Error with a clear description ("No current record." ...).

#include "forms/vb.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct sqlite3;

namespace dao {

class Recordset;

class Database : public std::enable_shared_from_this<Database> {
public:
    // Opens an existing database file (native path), read-write, not exclusive.
    // Throws vb::Error when the file is missing, is not a database, or (unless
    // readOnly) cannot be written.
    static std::shared_ptr<Database> open(const QString &nativePath, bool readOnly = false);
    // Creates (or opens) a database file; used by tools and tests.
    static std::shared_ptr<Database> create(const QString &nativePath);
    ~Database();

    // Runs a statement; params bind to its "?" placeholders in order.
    // Returns the number of rows changed.
    int Execute(const QString &sql, const QVariantList &params = {});
    // sqlOrTable: a table name (rows in table order) or a SELECT statement.
    std::unique_ptr<Recordset> OpenRecordset(const QString &sqlOrTable,
                                             const QVariantList &params = {});
    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }

private:
    Database() = default;
    sqlite3 *m_db = nullptr;
    QString m_path;
};

class Recordset {
public:
    ~Recordset();
    bool isEOF() const;
    bool isBOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    int RecordCount() const;
    // 0-based position of the current row; -1 when none.
    int AbsolutePosition() const;
    void setAbsolutePosition(int position);

    int fieldCount() const;
    QString fieldName(int index) const;
    // Null reads as an invalid QVariant. Throws "No current record." without a current row,
    // and "Item not found in this collection." for an unknown field name.
    QVariant field(const QString &name) const;
    QVariant field(int index) const;
    bool isNull(const QString &name) const { return !field(name).isValid(); }

    void AddNew();
    void Edit();
    // Only between AddNew/Edit and Update.
    void setField(const QString &name, const QVariant &value);
    void Update();
    void CancelUpdate();
    // 0 = no edit pending, 1 = Edit in progress, 2 = AddNew in progress.
    enum EditModeValue : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
    int EditMode() const;
    void Delete();
    void Close();

    // Opaque row identity; LastModified is the bookmark of the row last added or changed.
    QByteArray Bookmark() const;
    void setBookmark(const QByteArray &bookmark);
    QByteArray LastModified() const;

private:
    friend class Database;
    Recordset();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dao
