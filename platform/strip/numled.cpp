#include "numled.h"

#include <algorithm>

namespace strip {

NumLED::NumLED(QWidget *parent) : QLCDNumber(parent) {
    setSegmentStyle(QLCDNumber::Flat);
    setDigitCount(8);
    setFrameShape(QFrame::Box);
    setSmallDecimalPoint(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(0, 230, 0));
    setPalette(pal);
    setAutoFillBackground(true);
    setText(QStringLiteral("0"));
}

void NumLED::setValue(double value) {
    m_value = value;
    setText(QString::number(value, 'g', 7));
    m_value = value;
}

void NumLED::setText(const QString &text) {
    // The clock is set twice a second with the same text: no repaint then.
    if (text == m_text && !m_text.isEmpty()) return;
    m_text = text;
    m_value = text.trimmed().toDouble();
    // Decimal points take no digit place of their own.
    const int places = int(text.size() - text.count(QLatin1Char('.')));
    if (places > digitCount()) setDigitCount(std::min(places, 30));
    display(text);
}

} // namespace strip
