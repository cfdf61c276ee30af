/*
 * Implements the record navigator, which keeps a database connection and one open record set. Each
 * move runs the same chain, whether it comes from a button or from a public method: validate, then
 * savePending, then the record-set call, then showCurrent and Reposition. Each binding pairs a
 * column with a read and a show function. showCurrent pushes field text into the editors, and
 * copyEditorsIntoRow writes editor text back into the row. Refresh must run first, because rs()
 * throws ObjectNotSet while no record set is open.
 */
#include "dao/datacontrol.h"

#include "forms/dialogs.h"
#include "profile/profile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace dao {

namespace {

// An invalid (Null) field becomes empty text, so a Null field and an empty editor compare equal in
// editorsChanged.
QString asText(const QVariant &v) {
    return v.isValid() ? v.toString() : QString();
}

// The inverse of asText: "" becomes an invalid QVariant, so clearing an editor stores Null.
QVariant asValue(const QString &text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

DataControl::DataControl(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Buttons take no focus, so a click leaves the focus in the bound editor. The order of calls
    // gives the left-to-right strip |< < caption > >|.
    auto makeButton = [this, layout](const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        return b;
    };
    m_first = makeButton(QStringLiteral("|<"), tr("First record"));
    m_previous = makeButton(QStringLiteral("<"), tr("Previous record"));
    m_caption = new QLabel(this);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    m_caption->setIndent(4);
    // Stretch factor 1 gives the caption all the spare width while the buttons keep their size.
    layout->addWidget(m_caption, 1);
    m_next = makeButton(QStringLiteral(">"), tr("Next record"));
    m_last = makeButton(QStringLiteral(">|"), tr("Last record"));

    connect(m_first, &QToolButton::clicked, this,
            [this] { ownAction(vbDataActionMoveFirst, [this] { rs().MoveFirst(); }); });
    connect(m_previous, &QToolButton::clicked, this, [this] {
        // The toolkit's buttons stop at the first row rather than pass it.
        ownAction(vbDataActionMovePrevious, [this] {
            rs().MovePrevious();
            // The RecordCount check keeps an empty set from being moved at all.
            if (rs().isBOF() && rs().RecordCount() > 0) rs().MoveFirst();
        });
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        ownAction(vbDataActionMoveNext, [this] {
            rs().MoveNext();
            // As for Previous: passing the last row lands back on it, so the editors never go
            // blank from a button press.
            if (rs().isEOF() && rs().RecordCount() > 0) rs().MoveLast();
        });
    });
    connect(m_last, &QToolButton::clicked, this,
            [this] { ownAction(vbDataActionMoveLast, [this] { rs().MoveLast(); }); });
}

DataControl::~DataControl() {
    // Close resets the record set before the database, so the set is released while its connection
    // still exists.
    Close();
}

QString DataControl::caption() const {
    return m_caption->text();
}

void DataControl::setCaption(const QString &caption) {
    m_caption->setText(caption);
}

void DataControl::bind(const QString &column, std::function<QString()> read,
                       std::function<void(const QString &)> show) {
    m_bindings.push_back({column, std::move(read), std::move(show)});
}

void DataControl::bind(QLineEdit *editor, const QString &column) {
    bind(
        column, [editor] { return editor->text(); },
        [editor](const QString &t) {
            editor->setText(t);
            // A long value shows from its start, not scrolled to its end.
            editor->setCursorPosition(0);
        });
}

void DataControl::bind(QComboBox *editor, const QString &column) {
    bind(
        column, [editor] { return editor->currentText(); },
        [editor](const QString &t) {
            if (editor->isEditable())
                editor->setEditText(t);
            else
                editor->setCurrentIndex(editor->findText(t));
        });
}

Recordset &DataControl::rs() const {
    if (!m_rs) throw vb::ObjectNotSet();
    return *m_rs;
}

void DataControl::Refresh() {
    // Closing first lets a second Refresh drop the old connection and record set before new ones
    // open.
    Close();
    m_db = Database::open(profile::nativePath(m_databaseName));
    m_rs = m_db->OpenRecordset(m_recordSource);
    // With no rows, nothing becomes current, and showCurrent then gives every editor empty text.
    if (m_rs->RecordCount() > 0) m_rs->MoveFirst();
    showCurrent();
    emit Reposition();
}

void DataControl::Close() {
    if (m_rs) m_rs->Close();
    m_rs.reset();
    m_db.reset();
}

void DataControl::Unload() {
    try {
        if (m_rs) {
            validate(vbDataActionUnload); // closing cannot be cancelled
            savePending();
        }
    } catch (const vb::Error &e) {
        // The failure is reported rather than thrown, so Close below runs in every case.
        reportOwnFailure(e);
    }
    Close();
}

bool DataControl::validate(int action) {
    // Validate takes its arguments by reference, so copies let a handler change the action and the
    // save flag.
    int a = action;
    bool save = true;
    emit Validate(a, save);
    // The pending Edit or AddNew is cancelled and the row is shown again. The editors then match
    // the row, so the savePending that callers run next finds nothing to write.
    if (!save && m_rs) {
        if (m_rs->EditMode() != Recordset::dbEditNone) m_rs->CancelUpdate();
        showCurrent();
    }
    // Example: a handler sets action to 0 (vbDataActionCancel), this returns false, and the caller
    // returns before saving or moving.
    return a != vbDataActionCancel;
}

void DataControl::showCurrent() {
    // While a row is being added, its fields are read even though it is not a stored position.
    // Otherwise, when there is no valid current row, every editor is given empty text.
    const bool adding = m_rs && m_rs->EditMode() == Recordset::dbEditAdd;
    const bool current = m_rs && !m_rs->isEOF() && !m_rs->isBOF() && m_rs->AbsolutePosition() >= 0;
    for (const Binding &b : m_bindings) {
        QString text;
        if (adding || current) {
            try {
                // If reading the field throws, that editor is cleared instead of keeping stale
                // text.
                text = asText(m_rs->field(b.column));
            } catch (const vb::Error &) {
            }
        }
        b.show(text);
    }
}

bool DataControl::editorsChanged() const {
    if (!m_rs || m_rs->AbsolutePosition() < 0) return false;
    for (const Binding &b : m_bindings) {
        try {
            // The comparison is done in text form. For example, a Null field and an editor showing
            // "" count as unchanged.
            if (b.read() != asText(m_rs->field(b.column))) return true;
        } catch (const vb::Error &) {
        }
    }
    return false;
}

void DataControl::copyEditorsIntoRow() {
    for (const Binding &b : m_bindings) {
        const QVariant value = asValue(b.read());
        // Leave untouched what did not change, so a column the database
        // fills itself keeps its value.
        if (m_rs->EditMode() == Recordset::dbEditAdd && !value.isValid()) continue;
        // In edit mode, only the columns whose text differs are written. In add mode, every
        // non-empty value is written.
        if (asText(m_rs->field(b.column)) != b.read() || m_rs->EditMode() == Recordset::dbEditAdd)
            m_rs->setField(b.column, value);
    }
}

bool DataControl::savePending() {
    if (!m_rs) return true;
    // Nothing is saved when no edit is under way and the editors match the row.
    if (m_rs->EditMode() == Recordset::dbEditNone && !editorsChanged()) return true;
    if (m_rs->EditMode() == Recordset::dbEditAdd) {
        // A new row left empty is dropped, not stored.
        bool empty = true;
        // The row counts as empty only if every binding reads empty. With no bindings at all,
        // empty stays true and the added row is cancelled.
        for (const Binding &b : m_bindings)
            empty = empty && b.read().isEmpty();
        if (empty) {
            m_rs->CancelUpdate();
            return true;
        }
    }
    // Edit puts the unchanged current row into edit mode so that setField can write to it.
    if (m_rs->EditMode() == Recordset::dbEditNone) m_rs->Edit();
    copyEditorsIntoRow();
    // Failures of Edit, setField or Update leave as vb::Error to the caller.
    m_rs->Update();
    return true;
}

void DataControl::AddNew() {
    if (!validate(vbDataActionAddNew)) return;
    // The current row's edits are stored before showCurrent refills the editors for the new row.
    savePending();
    rs().AddNew();
    showCurrent();
    emit Reposition();
}

void DataControl::Update() {
    if (!validate(vbDataActionUpdate)) return;
    Recordset &r = rs();
    // When no edit is under way, Update starts one only if some editor differs from the row;
    // otherwise it raises error 3020.
    if (r.EditMode() == Recordset::dbEditNone) {
        if (!editorsChanged())
            throw vb::Error(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        r.Edit();
    }
    copyEditorsIntoRow();
    r.Update();
    showCurrent();
    emit Reposition();
}

void DataControl::Delete() {
    if (!validate(vbDataActionDelete)) return;
    Recordset &r = rs();
    // A row being added has not been stored: there is nothing to delete, and
    // the row that was current before must not go in its place.
    if (r.EditMode() == Recordset::dbEditAdd)
        throw vb::Error(vb::ErrNoCurrentRecord, QStringLiteral("No current record."));
    r.Delete();
}

void DataControl::MoveFirst() {
    if (!validate(vbDataActionMoveFirst)) return;
    savePending();
    rs().MoveFirst();
    showCurrent();
    emit Reposition();
}

void DataControl::MovePrevious() {
    if (!validate(vbDataActionMovePrevious)) return;
    savePending();
    // Unlike the button, this call does not stop at the first row: at BOF, showCurrent clears the
    // editors.
    rs().MovePrevious();
    showCurrent();
    emit Reposition();
}

void DataControl::MoveNext() {
    if (!validate(vbDataActionMoveNext)) return;
    savePending();
    rs().MoveNext();
    showCurrent();
    emit Reposition();
}

void DataControl::MoveLast() {
    if (!validate(vbDataActionMoveLast)) return;
    savePending();
    rs().MoveLast();
    showCurrent();
    emit Reposition();
}

void DataControl::setBookmark(const QByteArray &bookmark) {
    if (!validate(vbDataActionBookmark)) return;
    savePending();
    rs().setBookmark(bookmark);
    showCurrent();
    emit Reposition();
}

bool DataControl::isEOF() const {
    return rs().isEOF();
}

bool DataControl::isBOF() const {
    return rs().isBOF();
}

int DataControl::AbsolutePosition() const {
    return rs().AbsolutePosition();
}

QByteArray DataControl::LastModified() const {
    return rs().LastModified();
}

QByteArray DataControl::Bookmark() const {
    return rs().Bookmark();
}

void DataControl::reportOwnFailure(const vb::Error &e) {
    // The handler sets response to vbDataErrContinue (0) to suppress the box. Any other value
    // shows the description.
    int response = vbDataErrDisplay;
    emit Error(e.number(), response);
    if (response != vbDataErrContinue) dialogs::MsgBox(e.description());
}

template <class F> void DataControl::ownAction(int action, F &&move) {
    try {
        // With no record set, a button click does nothing and raises no error.
        if (!m_rs || !validate(action)) return;
        savePending();
        // move is the record-set step chosen by the constructor for each button.
        move();
        showCurrent();
        emit Reposition();
    } catch (const vb::Error &e) {
        reportOwnFailure(e);
    }
}

} // namespace dao
