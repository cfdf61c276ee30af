// The time graph's panels: the layout on resizing, the scroll bars and the
// canvas that can be larger than the space the window gives it. Lengths in
// twips.

#include "frmTimeGraph.h"

#include "strip/stripchart.h"

#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr int HeaderHeight = 1215;
constexpr int ButtonBand = 700;
constexpr int BarThickness = 240;
constexpr int ValueHeight = 255;

const char *const TwipsProperty = "twipsRect";

QRect pixelsOf(const QRect &t) {
    return {forms::twips(t.left()), forms::twips(t.top()), forms::twips(t.width()),
            forms::twips(t.height())};
}

int MaxInt(const int &a, const int &b) {
    return a < b ? b : a;
}

} // namespace

int16_t frmTimeGraph::mHsbHeight = 0;
int16_t frmTimeGraph::mVsbWidth = 0;

QRect frmTimeGraph::twipsRect(const QWidget *w) {
    const QRect px = w->geometry();
    const QVariant v = w->property(TwipsProperty);
    if (v.isValid()) {
        const QRect t = v.toRect();
        // Unless the pixels changed behind our back (the window system).
        if (pixelsOf(t) == px) return t;
    }
    return {px.left() * 15, px.top() * 15, px.width() * 15, px.height() * 15};
}

void frmTimeGraph::place(QWidget *w, const QRect &twips) {
    const QRect before = twipsRect(w);
    const QRect t(twips.left(), twips.top(), std::max(twips.width(), 0),
                  std::max(twips.height(), 0));
    w->setProperty(TwipsProperty, t);
    w->setGeometry(pixelsOf(t));
    if (!mBuilt || before.size() == t.size()) return;
    // Resize events of the two panels run here, in order, as the toolkit ran them.
    if (w == picRight)
        picRight_Resize();
    else if (w == Picture2)
        Picture2_Resize();
}

void frmTimeGraph::placeAt(QWidget *w, int left, int top) {
    const QRect r = twipsRect(w);
    place(w, {left, top, r.width(), r.height()});
}

void frmTimeGraph::placeSize(QWidget *w, int width, int height) {
    const QRect r = twipsRect(w);
    place(w, {r.left(), r.top(), width, height});
}

void frmTimeGraph::setLeft(QWidget *w, int left) {
    placeAt(w, left, twipsRect(w).top());
}

void frmTimeGraph::setTop(QWidget *w, int top) {
    placeAt(w, twipsRect(w).left(), top);
}

void frmTimeGraph::resizeEvent(QResizeEvent *event) {
    forms::Form::resizeEvent(event);
    Form_Resize();
}

void frmTimeGraph::Form_Resize() {
    const int W = width() * 15;
    const int H = height() * 15;
    place(Picture1, {0, 0, W, H});
    const QRect pic1 = twipsRect(Picture1);
    if (pic1.height() > HeaderHeight + ButtonBand)
        place(picRight, {0, HeaderHeight, W, pic1.height() - HeaderHeight - ButtonBand});
    // The viewport's coordinates stay twips: its scale width is its width.
    const int viewportHeight = twipsRect(picRight).height();
    place(Picture2, {0, 0, W, viewportHeight});
    place(Strip1, {0, 0, W, twipsRect(Picture2).height() - 500});
    ArrangeScrollBars();

    for (QPushButton *b : {cmdPrint, cmdDataOut, cmdStartPause, cmdReturn})
        setTop(b, pic1.height() - twipsRect(b).height() - 200);
    setLeft(cmdReturn, pic1.width() - 300 - twipsRect(cmdReturn).width());
    setLeft(cmdStartPause, twipsRect(cmdReturn).left() - twipsRect(cmdStartPause).width() - 250);

    setLeft(Frame2, pic1.width() - twipsRect(Frame2).width() - 100);
    setLeft(Frame1, twipsRect(Frame2).left() - twipsRect(Frame2).width());

    placeValueLabels();
}

void frmTimeGraph::placeValueLabels() {
    const int tracks = std::min<int>(Strip1->TrackCount(), int(lblValue.size()));
    if (tracks == 0 || Strip1->columnRect(0).isEmpty()) return;
    // Room for the widest value a read-out usually shows; narrow columns
    // take turns on two rows, each read-out as wide as two columns (cut at
    // the canvas's edge), in a smaller face when even that is too narrow.
    const QString widest = QStringLiteral("-00000.00");
    const double column = Strip1->columnRect(0).width();
    const QRect chart = twipsRect(Strip1);
    QFont face = Picture2->font();
    const int rows = QFontMetricsF(face).horizontalAdvance(widest) > column ? 2 : 1;
    std::vector<QRect> places;
    double narrowest = rows * column;
    for (int i = 0; i < tracks; ++i) {
        const QRectF col = Strip1->columnRect(int16_t(i));
        const double left = std::max(col.center().x() - rows * column / 2, 0.0);
        const double right =
            std::min(col.center().x() + rows * column / 2, double(Strip1->width()));
        narrowest = std::min(narrowest, right - left);
        places.emplace_back(chart.left() + int(std::lround(left * 15)), 0,
                            int(std::lround((right - left) * 15)), 0);
    }
    if (QFontMetricsF(face).horizontalAdvance(widest) > narrowest)
        face.setPointSizeF(face.pointSizeF() * 0.85);
    const int height = rows == 1 ? ValueHeight : (QFontMetrics(face).height() + 1) * 15;
    for (int i = 0; i < tracks; ++i) {
        QLabel *l = lblValue[size_t(i)];
        l->setFont(face);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const QRect &p = places[size_t(i)];
        place(l, {p.left(), chart.height() + 20 + (i % rows) * height, p.width(), height});
    }
}

void frmTimeGraph::ArrangeScrollBars() {
    const QRect viewport = twipsRect(picRight);
    const QRect canvas = twipsRect(Picture2);

    // A bar where the canvas overflows, counting the room the other bar takes.
    // Judged afresh each time: a bar kept from an earlier decision would keep
    // the other one too, scrolling the canvas by the bars' own thickness and
    // covering its edges.
    bool vertical = canvas.height() > viewport.height();
    bool horizontal = canvas.width() > viewport.width();
    for (int pass = 0; pass < 2; ++pass) {
        vertical = vertical || (horizontal && canvas.height() > viewport.height() - BarThickness);
        horizontal = horizontal || (vertical && canvas.width() > viewport.width() - BarThickness);
    }
    mVsbWidth = vertical ? BarThickness : 0;
    mHsbHeight = horizontal ? BarThickness : 0;

    if (mHsbHeight + canvas.height() > viewport.height()) {
        // Lengths in full range: a 16-bit bar on a wide screen would stop
        // short of the canvas and scroll it into blank space.
        const int h = MaxInt(viewport.height() - mHsbHeight, 10);
        place(vsbRight, {viewport.width() - BarThickness, 0, BarThickness, h});
        vsbRight->setMaximum(std::max(canvas.height() - h, 0));
        vsbRight->setPageStep(std::max<int>(h, 1));
        vsbRight->setVisible(true);
        vsbRight->raise();
        setTop(Picture2, 0);
    } else {
        vsbRight->setVisible(false);
    }

    if (mVsbWidth + canvas.width() > viewport.width()) {
        const int w = MaxInt(viewport.width() - mVsbWidth, 10);
        place(hsbRight, {0, viewport.height() - BarThickness, w, BarThickness});
        hsbRight->setMaximum(std::max(canvas.width() - w, 0));
        hsbRight->setPageStep(std::max<int>(w, 1));
        hsbRight->setVisible(true);
        hsbRight->raise();
        setLeft(Picture2, 0);
    } else {
        hsbRight->setVisible(false);
    }

    if (mHsbHeight >= 1 && mVsbWidth >= 1) {
        place(picCorner, {viewport.width() - BarThickness, viewport.height() - BarThickness,
                          BarThickness, BarThickness});
        picCorner->setVisible(true);
        picCorner->raise();
    } else {
        picCorner->setVisible(false);
    }
}

void frmTimeGraph::picRight_Resize() {
    const QRect viewport = twipsRect(picRight);
    const QRect canvas = twipsRect(Picture2);
    // The canvas never shrinks here.
    place(Picture2, {canvas.left(), canvas.top(), std::max(canvas.width(), viewport.width()),
                     viewport.height()});
}

void frmTimeGraph::Picture2_Resize() {
    const QRect canvas = twipsRect(Picture2);
    if (canvas.height() <= 1000 || canvas.width() <= 1200) return;
    placeSize(Strip1, canvas.width(), canvas.height() - 600);
    const int chartHeight = twipsRect(Strip1).height();
    const int tracks = Strip1->TrackCount();
    if (mStripHeight0 != 0) {
        for (int i = 0; i < tracks; ++i) {
            Strip1->setCurrentTrack(int16_t(i));
            Strip1->setTrackSize(mTrackSize0 * 0.98 * chartHeight / mStripHeight0);
        }
    }
    placeValueLabels();
}

void frmTimeGraph::hsbRight_Change() {
    setLeft(Picture2, -hsbRight->value());
}

void frmTimeGraph::vsbRight_Change() {
    setTop(Picture2, -vsbRight->value());
}
