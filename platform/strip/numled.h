#pragma once
// A numeric read-out in seven-segment digits, given a value or a text. The
// digit count grows to fit what it shows.

#include <QLCDNumber>
#include <QString>

namespace strip {

class NumLED : public QLCDNumber {
    Q_OBJECT
public:
    explicit NumLED(QWidget *parent = nullptr);

    // A number, shown with up to 7 significant digits.
    double Value() const { return m_value; }
    void setValue(double value);
    // A text as it stands ("12:05:33", "#00.00"-formatted depth, a raw reading).
    // Characters the digits cannot show appear as blanks.
    QString Text() const { return m_text; }
    void setText(const QString &text);

private:
    double m_value = 0;
    QString m_text;
};

} // namespace strip
