#include "timer.h"

namespace forms {

Timer::Timer(QObject *parent) : QObject(parent) {
    // The toolkit's timer keeps its period to the millisecond; a coarse one
    // may run 5% late, one poll period of lag on the acquisition.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fired);
}

void Timer::setInterval(int ms) {
    m_interval = ms < 0 ? 0 : ms;
    apply();
}

void Timer::setEnabled(bool on) {
    m_enabled = on;
    apply();
}

// Either change restarts the count from now; 0 ms never ticks.
void Timer::apply() {
    m_timer.stop();
    if (m_enabled && m_interval > 0) m_timer.start(m_interval);
}

} // namespace forms
