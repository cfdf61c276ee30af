// The configuration dialog's Channel Definition tab: the parameter list, the
// channel grid, Select and Remove, and reading the grid back.
#include "cInstrument.h"
#include "forms/controls.h"
#include "forms/guarded.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "frmConfig.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mMonitorDb.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "singleColumns.h"

#include <QLabel>
#include <QPushButton>
#include <optional>
#include <vector>

using namespace mMonitor;
using forms::guarded;
using mdMultiLang::GetCaption;

namespace {

constexpr int GridRows = 11;

// A parameter name or category as stored in the database, in the language in
// force.
QString shownText(const QString &storedField) {
    return GetCaption(storedField);
}

// 16-bit value of a number text, halves to even; 0 for text that is no number.
int16_t textInt16(const QString &text) {
    double value = 0;
    if (!IsNumericText(text, &value)) return 0;
    return vb::CInt(value);
}

} // namespace

void frmConfig::buildChannelTab(QWidget *page) {
    Label6 = forms::label(page, "Label6", QStringLiteral("Instrument Channel Definition:"));
    forms::setTwipsGeometry(Label6, 240, 180, 3975, 255);

    sprInstrumentDef = new grid::SpreadGrid(page);
    sprInstrumentDef->setObjectName(QStringLiteral("sprInstrumentDef"));
    forms::setTwipsGeometry(sprInstrumentDef, 240, 480, 3855, 3630);
    sprInstrumentDef->setMaxCols(5);
    sprInstrumentDef->setMaxRows(GridRows);
    const double widths[] = {8, 11.75, 7.12, 7.25, 7.75};
    for (int c = 1; c <= 5; ++c)
        sprInstrumentDef->setColWidthChars(c, widths[c - 1]);
    // The parameter comes from the list; unit, range and number are typed.
    sprInstrumentDef->setColLocked(2, true);
    // Names in another language run longer than the design width.
    sprInstrumentDef->setColFitText(2, true);
    sprInstrumentDef->setColNumeric(4, true);
    sprInstrumentDef->setColNumeric(5, true);
    singleColumns::holdSingles(*sprInstrumentDef, {4, 5});
    sprInstrumentDef->setRowHeaderVisible(false);
    {
        const char *headers[] = {"Channel", "Parameter", "Units", "Ymax", "Ymin"};
        for (int c = 1; c <= 5; ++c) {
            sprInstrumentDef->setRow(0);
            sprInstrumentDef->setCol(c);
            sprInstrumentDef->setText(QString::fromLatin1(headers[c - 1]));
        }
    }

    cmdSelect = forms::button(page, "cmdSelect", QStringLiteral("Select ->"));
    forms::setTwipsGeometry(cmdSelect, 4380, 1440, 1275, 375);
    cmdBack = forms::button(page, "cmdBack", QStringLiteral("<- Remove"));
    forms::setTwipsGeometry(cmdBack, 4380, 2040, 1275, 375);
    cmdEdit = forms::button(page, "cmdEdit", QStringLiteral("&Editor..."));
    forms::setTwipsGeometry(cmdEdit, 4380, 2640, 1275, 375);
    cmdEdit->setVisible(false);

    Label5 = forms::label(page, "Label5", QStringLiteral("Parameter List:"));
    forms::setTwipsGeometry(Label5, 5940, 180, 2355, 255);
    lstDataNamelist = new forms::ListBox(page);
    lstDataNamelist->setObjectName(QStringLiteral("lstDataNamelist"));
    forms::setTwipsGeometry(lstDataNamelist, 5940, 480, 2355, 3630);

    connect(cmdSelect, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdSelect_Click(); }); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { guarded([this] { cmdBack_Click(); }); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { guarded([this] { cmdEdit_Click(); }); });
    connect(lstDataNamelist, &forms::ListBox::Click, this,
            [this] { guarded([this] { lstDataNamelist_Click(); }); });
    connect(sprInstrumentDef, &grid::SpreadGrid::Click, this,
            [this](int32_t col, int32_t row) { sprInstrumentDef_Click(col, row); });
    connect(sprInstrumentDef, &grid::SpreadGrid::KeyPress, this,
            [this](int &) { sprInstrumentDef_KeyPress(); });
    // A unit picked or a number typed by keyboard alone raises no Click; it is
    // an edit all the same and OK must save it.
    connect(sprInstrumentDef, &grid::SpreadGrid::Change, this,
            [](int32_t, int32_t) { gConfigSaved = false; });
}

frmConfig::RowSource frmConfig::rowSource(int row) const {
    if (row < 1 || size_t(row) >= mRowSources.size()) return {};
    return mRowSources[size_t(row)];
}

void frmConfig::setRowSource(int row, RowSource source) {
    if (row < 1) return;
    if (size_t(row) >= mRowSources.size()) mRowSources.resize(size_t(row) + 1);
    mRowSources[size_t(row)] = std::move(source);
}

void frmConfig::insertRowSource(int row, RowSource source) {
    if (row < 1) return;
    if (size_t(row) > mRowSources.size()) mRowSources.resize(size_t(row));
    mRowSources.insert(mRowSources.begin() + row, std::move(source));
}

void frmConfig::removeRowSource(int row) {
    if (row < 1 || size_t(row) >= mRowSources.size()) return;
    mRowSources.erase(mRowSources.begin() + row);
}

void frmConfig::selectParameterEntry(int index) {
    if (lstDataNamelist->listIndex() == index && index >= 0) {
        // Selecting the entry that is selected already is still a selection.
        emit lstDataNamelist->Click();
        return;
    }
    lstDataNamelist->setListIndex(index);
}

void frmConfig::LoadParameterList() {
    const std::vector<DataItemRecord> items = ReadDataItems();
    lstDataNamelist->clear();
    for (size_t i = 0; i < items.size(); ++i) {
        gDataItemIDs.resize(i + 1);
        gDataItemNames.resize(i + 1);
        gDataItemIDs[i] = items[i].id;
        const QString name = shownText(items[i].dataName.value_or(QString()));
        gDataItemNames[i] = name;
        lstDataNamelist->addItem(name);
    }
    if (lstDataNamelist->listCount() > 0) selectParameterEntry(0);
    lstDataNamelist->viewport()->update();
}

int16_t frmConfig::FindParameterIndex(const QString &name) const {
    for (int i = 0; i < lstDataNamelist->listCount(); ++i)
        if (lstDataNamelist->list(i) == name) return int16_t(i);
    return -1;
}

int16_t frmConfig::FindParameterID(const QString &name) const {
    for (size_t i = 0; i < gDataItemNames.size() && i < gDataItemIDs.size(); ++i)
        if (gDataItemNames[i] == name) return gDataItemIDs[i];
    return 0;
}

void frmConfig::ShowChannelDefinition() {
    vb::ErrorTrap trap; // a failing step is skipped and the next one runs
    int used = 0;
    trap.run([&] { used = gCurInstrument->UsedChannel(); });
    grid::SpreadGrid &g = *sprInstrumentDef;
    bool selectionGone = false;
    for (int i = 1; i <= used; ++i) {
        const ChannelDef *d = nullptr;
        trap.run([&] { d = &gChannelDefs.at(size_t(i)); });
        if (!d) continue;
        const ChannelDef def = *d; // the yield below may let the array change
        if (i > g.MaxRows()) g.setMaxRows(i);
        g.setRow(i);
        g.setCol(1);
        g.setText(int(def.Channel));
        g.setCol(2);
        g.setText(shownText(def.DataName));
        setRowSource(i, {def.DataName, def});
        // The list holds displayed names: in another language the stored
        // name would find nothing and a used parameter would be offered again.
        const int16_t index = FindParameterIndex(shownText(def.DataName));
        if (index >= 0) {
            // Removing an entry is not a user's choice: no Click.
            if (index == lstDataNamelist->listIndex()) selectionGone = true;
            lstDataNamelist->removeItem(index);
        }
        QString category;
        trap.run([&] { category = mRTUnit::GetDataItemCategory(def.DataName); });
        vb::DoEvents();
        if (isUnloaded()) return;
        g.setRow(i);
        g.setCol(3);
        g.setCellKind(grid::CellTypeComboBox);
        g.setComboItems(mRTUnit::GetUnitList(category));
        g.setText(def.DataUnit);
        g.setCol(4);
        g.setText(def.YMax);
        g.setCol(5);
        g.setText(def.YMin);
    }
    // The selected parameter went to a channel: Select must not add it twice.
    if (selectionGone) {
        if (lstDataNamelist->listCount() > 0) {
            selectParameterEntry(0);
        } else {
            mSelectedParameter.clear();
            mSelectedParameterID = -1;
            cmdSelect->setEnabled(false);
        }
    }
}

void frmConfig::AddChannelRow(const DataItemRecord &item) {
    vb::ErrorTrap trap; // a failing step is skipped and the next one runs
    grid::SpreadGrid &g = *sprInstrumentDef;
    if (mChannelCount > g.MaxRows()) g.setMaxRows(mChannelCount);
    // The new channel goes in at the active row when that is a channel row,
    // else after the last channel: rows left empty above it would read back
    // as channels without a name.
    int32_t row = g.CursorRow();
    if (row < 1 || row > mChannelCount) row = mChannelCount;
    g.setRow(row);
    g.setCol(1);
    g.setAction(grid::ActionInsertRow);
    g.setText(int(row));
    RowSource source;
    trap.run([&] {
        if (item.dataName) {
            source.storedName = *item.dataName;
            g.setCol(2);
            g.setText(shownText(source.storedName));
        }
    });
    insertRowSource(row, source);
    trap.run([&] {
        if (!item.unitCategory) return;
        const QString cat = shownText(*item.unitCategory);
        g.setRow(row);
        g.setCol(2);
        const bool dateTime = IsDateTimeName(g.Text());
        g.setCol(3);
        if (dateTime) {
            g.setText(QString());
        } else {
            g.setCellKind(grid::CellTypeComboBox);
            g.setComboItems(mRTUnit::GetUnitList(cat));
            g.setComboSelection(0);
        }
    });
    for (int r = row + 1; r <= mChannelCount; ++r) {
        g.setRow(r);
        g.setCol(1);
        g.setText(r);
    }
    // The new channel is the active row: the one Remove then takes away.
    if (g.CursorRow() != row) g.setCurrentCell(row - 1, std::max(0, g.currentColumn()));
}

void frmConfig::cmdSelect_Click() {
    if (mSelectedParameterID != -1) {
        // A failing query throws before anything changed: the grid, the list
        // and the count stay as they were.
        if (const std::optional<DataItemRecord> item = ReadDataItem(mSelectedParameterID)) {
            ++mChannelCount;
            AddChannelRow(*item);
            // Nothing is selected once the entry is gone.
            lstDataNamelist->removeItem(lstDataNamelist->listIndex());
        }
    }
    cmdSelect->setEnabled(false);
    sprInstrumentDef_Click(1, mChannelCount);
}

void frmConfig::cmdBack_Click() {
    grid::SpreadGrid &g = *sprInstrumentDef;
    if (g.CursorRow() < 1 || g.CursorRow() > mChannelCount) return;
    vb::ErrorTrap trap; // a failing step is skipped and the next one runs
    const int32_t row = g.CursorRow();
    g.setRow(row);
    g.setCol(2);
    const QString name = g.Text();
    if (!name.isEmpty()) lstDataNamelist->addItem(shownText(name));
    lstDataNamelist->viewport()->update();
    trap.run([&] { selectParameterEntry(0); });
    g.setRow(row);
    g.setAction(grid::ActionDeleteRow);
    removeRowSource(row);
    if (row != mChannelCount) {
        for (int r = 1; r <= mChannelCount - 1; ++r) {
            g.setRow(r);
            g.setCol(1);
            g.setText(r);
        }
    }
    if (g.CursorRow() == mChannelCount) cmdBack->setEnabled(false);
    --mChannelCount;
}

void frmConfig::lstDataNamelist_Click() {
    mSelectedParameter = lstDataNamelist->list(lstDataNamelist->listIndex());
    mSelectedParameterID = FindParameterID(mSelectedParameter);
    cmdSelect->setEnabled(true);
}

void frmConfig::sprInstrumentDef_Click(int32_t col, int32_t row) {
    Q_UNUSED(col);
    // Remove acts on the active row (a header click leaves it where it was):
    // enabled only when that row is a channel.
    const int32_t active = sprInstrumentDef->CursorRow();
    cmdBack->setEnabled(row <= mChannelCount && active >= 1 && active <= mChannelCount);
    gConfigSaved = false;
}

void frmConfig::sprInstrumentDef_KeyPress() {
    gConfigSaved = false;
}

std::vector<int32_t> frmConfig::channelRows() const {
    // A row is a channel by its parameter alone. A number, unit or channel
    // number typed into a row without one (below the channels or between
    // them) makes no channel: stored, it would be a channel without a name,
    // the host would get an item without one, and the data line would be one
    // field short of the channel count.
    grid::SpreadGrid &g = *sprInstrumentDef;
    std::vector<int32_t> rows;
    const int32_t filled = g.FilledRowCount();
    for (int32_t row = 1; row <= filled; ++row) {
        g.setRow(row);
        g.setCol(2);
        if (!g.Text().trimmed().isEmpty()) rows.push_back(row);
    }
    return rows;
}

void frmConfig::ReadCurInstrumentDef() {
    grid::SpreadGrid &g = *sprInstrumentDef;
    const std::vector<int32_t> rows = channelRows();
    const int16_t n = vb::CInt(double(rows.size()));
    CurInstrument().setUsedChannel(n);
    gChannelDefs.assign(size_t(n) + 1, ChannelDef{});
    vb::ErrorTrap trap; // a failing step is skipped and the next one runs
    for (int i = 1; i <= n; ++i) {
        ChannelDef &d = gChannelDefs[size_t(i)];
        const int32_t row = rows[size_t(i - 1)];
        const RowSource source = rowSource(row);
        g.setRow(row);
        g.setCol(1);
        trap.run([&] { d.Channel = textInt16(g.Text()); });
        g.setCol(2);
        // The grid shows the name in the language in force; the name stored
        // stays the one picked from the catalogue or loaded, so a save under
        // another language renames nothing.
        const QString shown = g.Text();
        d.DataName = !source.storedName.isEmpty() && shownText(source.storedName) == shown
                         ? source.storedName
                         : shown;
        g.setCol(3);
        const int k = g.ComboSelection();
        if (k != -1) {
            mRTUnit::gSelectedUnit = UnitDef{};
            mRTUnit::GetUnitDef(d.DataName, int16_t(k + 1), mRTUnit::gSelectedUnit);
            d.DataUnit = mRTUnit::gSelectedUnit.Unit;
            d.UnitCF = mRTUnit::gSelectedUnit.UnitCF;
            d.UnitFmt = mRTUnit::gSelectedUnit.UnitFmt;
        }
        // A stored unit that the unit list does not show (entered under
        // another language) keeps its name rather than being erased by the
        // next save, and its factor when the catalogue knows it. Only a unit
        // cell shows one; text typed into a plain cell is no unit.
        if (d.DataUnit.isEmpty() && g.CellKind() == grid::CellTypeComboBox) {
            d.DataUnit = g.Text();
            UnitDef unit;
            if (mRTUnit::FindUnitDef(d.DataName, d.DataUnit, unit)) {
                d.UnitCF = unit.UnitCF;
                d.UnitFmt = unit.UnitFmt;
            }
        }
        g.setCol(4);
        d.YMax = ToSingle(g.Text());
        g.setCol(5);
        d.YMin = ToSingle(g.Text());
        // What the grid does not show stays as the channel had it; a channel
        // added here starts without limits and description.
        if (source.shown && source.shown->DataName == d.DataName) {
            d.AllowedMax = source.shown->AllowedMax;
            d.AllowedMin = source.shown->AllowedMin;
            d.Description = source.shown->Description;
        }
    }
}
