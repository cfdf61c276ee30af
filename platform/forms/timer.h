#pragma once
// A timer with the toolkit's semantics: Interval in ms (0 = does not tick),
// Enabled, and a Timer signal at every period. Changing Interval or Enabled
// restarts the count.

#include <QObject>
#include <QTimer>

namespace forms {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

signals:
    void fired();

private:
    void apply();
    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
};

} // namespace forms
