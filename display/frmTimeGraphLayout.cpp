// The time graph's panels: the layout on resizing, the scroll bars and the
// canvas that can be larger than the space the window gives it. Lengths in
// twips.

#include "frmTimeGraph.h"

#include "strip/stripchart.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace {

constexpr int HeaderHeight = 1215;
constexpr int ButtonBand = 700;
constexpr int BarThickness = 240;

const char *const TwipsProperty = "twipsRect";

QRect pixelsOf(const QRect &t) {
    return {forms::twips(t.left()), forms::twips(t.top()), forms::twips(t.width()),
            forms::twips(t.height())};
}

// A 16-bit conversion that saturates: a screen large enough to overflow a
// bar's range gets the largest range rather than a failed layout.
int16_t toInt16(double v) {
    return int16_t(std::clamp<double>(std::nearbyint(v), std::numeric_limits<int16_t>::min(),
                                      std::numeric_limits<int16_t>::max()));
}

int16_t MaxInt(const int16_t &a, const int16_t &b) {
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

    const int tracks = Strip1->TrackCount();
    const QRect canvas = twipsRect(Picture2);
    for (int i = 0; i < tracks && size_t(i) < lblValue.size(); ++i) {
        QLabel *l = lblValue[size_t(i)];
        placeAt(l, int(qint64(i + 1) * canvas.width() / (tracks + 1)),
                twipsRect(Strip1).height() + 20);
    }
}

void frmTimeGraph::ArrangeScrollBars() {
    const QRect viewport = twipsRect(picRight);
    const QRect canvas = twipsRect(Picture2);

    mVsbWidth =
        float(mHsbHeight) + float(canvas.height()) > float(viewport.height()) ? BarThickness : 0;
    mHsbHeight = mVsbWidth + canvas.width() > viewport.width() ? BarThickness : 0;

    if (mHsbHeight + canvas.height() > viewport.height()) {
        const int16_t h = MaxInt(toInt16(viewport.height() - mHsbHeight), 10);
        place(vsbRight, {viewport.width() - BarThickness, 0, BarThickness, h});
        vsbRight->setMaximum(toInt16(canvas.height() - h));
        vsbRight->setPageStep(std::max<int>(h, 1));
        vsbRight->setVisible(true);
        vsbRight->raise();
        setTop(Picture2, 0);
    } else {
        vsbRight->setVisible(false);
    }

    if (mVsbWidth + canvas.width() > viewport.width()) {
        const int16_t w = MaxInt(toInt16(viewport.width() - mVsbWidth), 10);
        place(hsbRight, {0, viewport.height() - BarThickness, w, BarThickness});
        hsbRight->setMaximum(toInt16(canvas.width() - w));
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
    for (int i = 0; i < tracks && size_t(i) < lblValue.size(); ++i)
        setTop(lblValue[size_t(i)], chartHeight + 20);
}

void frmTimeGraph::hsbRight_Change() {
    setLeft(Picture2, -hsbRight->value());
}

void frmTimeGraph::vsbRight_Change() {
    setTop(Picture2, -vsbRight->value());
}
