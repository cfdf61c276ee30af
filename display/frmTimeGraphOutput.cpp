// What the time graph writes out: the printed page and the record file.

#include "frmTimeGraph.h"

#include "automation/comhost.h"
#include "forms/dialogs.h"
#include "forms/vb.h"
#include "mdMultiLang.h"
#include "profile/profile.h"
#include "strip/stripchart.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStringEncoder>
#include <map>
#include <memory>

using mdMultiLang::GetCaption;

namespace {

// Record files by file number. Nothing but the record command's stop closes
// one, not even closing the window, so they live here rather than in it.
std::map<int16_t, std::unique_ptr<QFile>> &recordFiles() {
    static std::map<int16_t, std::unique_ptr<QFile>> files;
    return files;
}

// The lowest file number not in use.
int16_t FreeFile() {
    int16_t n = 1;
    while (recordFiles().count(n))
        ++n;
    return n;
}

// Folder of the component's own library (not the install folder).
QString componentFolder() {
    static const char anchor = 0;
    const QString file = automation::moduleFileOf(&anchor);
    if (file.isEmpty()) throw vb::Error(53, QStringLiteral("File not found"));
    return QFileInfo(file).absolutePath();
}

constexpr int PrintZone = 14;

} // namespace

QString frmTimeGraph::RecordHeader() {
    const QString items[] = {
        QStringLiteral("No."),
        GetCaption(QStringLiteral("Time")),
        GetCaption(QStringLiteral("Bit MD")),
        GetCaption(QStringLiteral("HookLoad")),
        GetCaption(QStringLiteral("RPM")),
        GetCaption(QStringLiteral("Mud Flow")),
        GetCaption(QStringLiteral("Pi")),
        GetCaption(QStringLiteral("Torque")),
    };
    QString line;
    for (const QString &item : items) {
        if (!line.isEmpty()) {
            // The first zone start (1, 15, 29, ...) after the last column used.
            const qsizetype end = line.size();
            const qsizetype start = 1 + PrintZone * ((end - 1) / PrintZone + 1);
            line += QString(start - 1 - end, QLatin1Char(' '));
        }
        line += item;
    }
    return line;
}

void frmTimeGraph::cmdDataOut_Click() {
    vb::ErrorTrap trap; // a failing statement is skipped; the last failure is shown
    if (!mRecording) {
        mRecording = true;
        trap.run([&] { mRecordSeq = vb::CInt(double(mRecordSeq) + 1); });
        trap.run([&] { mRecordFileNo = FreeFile(); });
        trap.run([&] {
            mRecordFile =
                componentFolder() + QStringLiteral("\\Record") + QString::number(mRecordSeq);
        });
        QString name;
        trap.run([&] {
            name =
                dialogs::InputBox(GetCaption(QStringLiteral("File Name:")),
                                  GetCaption(QStringLiteral("Ovix File Name Input")), mRecordFile);
        });
        QPointer<frmTimeGraph> self(this);
        vb::DoEvents();
        if (!self) return;
        if (name.isEmpty()) {
            mRecording = false;
            return;
        }
        const int16_t fileNo = mRecordFileNo;
        trap.run([&] {
            if (recordFiles().count(fileNo))
                throw vb::Error(55, QStringLiteral("File already open"));
            auto file = std::make_unique<QFile>(profile::nativePath(name));
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw vb::Error(75, file->errorString());
            recordFiles()[fileNo] = std::move(file);
        });
        trap.run([&] {
            auto it = recordFiles().find(fileNo);
            if (it == recordFiles().end()) return; // the create has said why
            QStringEncoder encode(QStringConverter::System);
            const QByteArray bytes = encode(RecordHeader() + QStringLiteral("\r\n"));
            // On disk at once: the file stays open as long as the process runs.
            if (it->second->write(bytes) != bytes.size() || !it->second->flush())
                throw vb::Error(57, it->second->errorString());
        });
        trap.run([&] { cmdDataOut->setText(GetCaption(QStringLiteral("Stop Recording Data"))); });
    } else {
        mRecording = false;
        trap.run([&] { cmdDataOut->setText(GetCaption(QStringLiteral("Start Recording Data"))); });
        trap.run([&] {
            auto it = recordFiles().find(mRecordFileNo);
            if (it == recordFiles().end()) return;
            it->second->close();
            recordFiles().erase(it);
        });
    }
    if (trap.failed()) dialogs::MsgBox(trap.description(), dialogs::vbOKOnly);
}

bool frmTimeGraph::recordFileOpen(int16_t fileNo) {
    return recordFiles().count(fileNo) != 0;
}

void frmTimeGraph::ResetForTests() {
    mHsbHeight = 0;
    mVsbWidth = 0;
    recordFiles().clear();
}

void frmTimeGraph::cmdPrint_Click() {
    // Cancel prints nothing, as for the configuration report; printing
    // anyway would overwrite the file chosen the time before.
    if (!dialogs::ShowPrinter()) return;
    QPrinter &printer = dialogs::Printer();

    QPainter painter;
    if (!painter.begin(&printer)) {
        dialogs::MsgBox(GetCaption(QStringLiteral("The graph could not be printed.")));
        return;
    }
    // Whole inches of the printable area, halves to even.
    const QRectF area = printer.pageRect(QPrinter::Inch);
    const int16_t W = vb::CInt(area.width());
    const int16_t H = vb::CInt(area.height());
    const double dpiX = printer.logicalDpiX();
    const double dpiY = printer.logicalDpiY();

    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF fm(font, &printer);
    QString footer = GetCaption(QStringLiteral("Printed on "));
    footer += mdMultiLang::PrintedDate(QDateTime::currentDateTime());
    footer += GetCaption(QStringLiteral(" using Ovix"));
    footer += QChar(169);
    footer += GetCaption(QStringLiteral("Ovix monitoring"));
    painter.drawText(QPointF(0.25 * W * dpiX, 0.91 * H * dpiY + fm.ascent()), footer);

    Strip1->PrintChart(&painter, 1.5, 2.0, 5.5, 7.0);
    if (!painter.end())
        dialogs::MsgBox(GetCaption(QStringLiteral("The graph could not be printed.")));
}
