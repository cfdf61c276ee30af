#pragma once
// A data-bound record navigator: opens a record source on a connection of its
// own, shows the current row in bound editors and writes their values back.
// A strip of move buttons with a caption between them, as the toolkit's data
// control has.
//
//   datPrimaryRS->setDatabaseName(path);        // Windows form or native
//   datPrimaryRS->setRecordSource("DataItemList");
//   datPrimaryRS->bind(Text1_0, "Data Name");
//   datPrimaryRS->Refresh();                    // first row current, Reposition
//
// The record-set operations below go through the navigator so that bound
// editors follow them and Validate/Reposition are raised. Failures of the
// caller's operations throw vb::Error; failures of the navigator's own
// actions (its buttons, saving edited values when it moves) raise Error and
// then, unless the handler says otherwise, show the description in a
// message box.

#include "dao/dao.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QComboBox;
class QToolButton;

namespace dao {

class DataControl : public QWidget {
    Q_OBJECT
public:
    enum Action : int {
        vbDataActionCancel = 0,
        vbDataActionMoveFirst = 1,
        vbDataActionMovePrevious = 2,
        vbDataActionMoveNext = 3,
        vbDataActionMoveLast = 4,
        vbDataActionAddNew = 5,
        vbDataActionUpdate = 6,
        vbDataActionDelete = 7,
        vbDataActionFind = 8,
        vbDataActionBookmark = 9,
        vbDataActionClose = 10,
        vbDataActionUnload = 11,
    };
    // Error handler's response.
    enum ErrorResponse : int { vbDataErrContinue = 0, vbDataErrDisplay = 1 };

    explicit DataControl(QWidget *parent = nullptr);
    ~DataControl() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &path) { m_databaseName = path; }
    QString recordSource() const { return m_recordSource; }
    void setRecordSource(const QString &source) { m_recordSource = source; }
    QString caption() const;
    void setCaption(const QString &caption);

    // Binds an editor to a column. Null shows as empty text; empty text is
    // written as Null.
    void bind(const QString &column, std::function<QString()> read,
              std::function<void(const QString &)> show);
    void bind(QLineEdit *editor, const QString &column);
    // An editable combo box: its edit text is the value.
    void bind(QComboBox *editor, const QString &column);

    // (Re)opens the database and the record source; the first row becomes
    // current. Throws vb::Error when the file or source cannot be opened.
    void Refresh();

    // The open record set (null before Refresh); for reading its state.
    Recordset *recordset() const { return m_rs.get(); }

    // Record-set operations through the navigator.
    void AddNew();
    // Writes the row being added, or the current row when an editor changed
    // it. Throws 3020 when there is nothing to write.
    void Update();
    void Delete();
    void MoveFirst();
    void MovePrevious();
    void MoveNext();
    void MoveLast();
    void setBookmark(const QByteArray &bookmark);
    bool isEOF() const;
    bool isBOF() const;
    int AbsolutePosition() const;
    QByteArray LastModified() const;
    QByteArray Bookmark() const;

    // Closes the record set and the connection (also on destruction).
    void Close();
    // The window is closing: raises Validate (vbDataActionUnload), stores the
    // editors' pending changes as a move does (a refusal is reported like the
    // navigator's own failures), then closes.
    void Unload();

signals:
    // Another row became current (or none, after AddNew or a move past the end).
    void Reposition();
    // About to act; a handler may set action to vbDataActionCancel, or save to
    // false to drop the editors' changes.
    void Validate(int &action, bool &save);
    // The navigator's own action failed; response starts at vbDataErrDisplay.
    void Error(int dataErr, int &response);

private:
    struct Binding {
        QString column;
        std::function<QString()> read;
        std::function<void(const QString &)> show;
    };
    Recordset &rs() const;
    bool validate(int action);
    void showCurrent();
    bool editorsChanged() const;
    void copyEditorsIntoRow();
    // Stores pending editor changes before a move; false when the save failed
    // and was reported.
    bool savePending();
    void reportOwnFailure(const vb::Error &e);
    template <class F> void ownAction(int action, F &&move);

    QString m_databaseName;
    QString m_recordSource;
    std::shared_ptr<Database> m_db;
    std::unique_ptr<Recordset> m_rs;
    std::vector<Binding> m_bindings;
    QLabel *m_caption = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
};

} // namespace dao
