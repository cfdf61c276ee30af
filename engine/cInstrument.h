/*
 * The fields are plain getters and setters; the used-channel setter alone checks its input.
 */
#pragma once
// The current instrument's descriptive fields and counts.

#include <QString>
#include <cstdint>

class cInstrument {
public:
    // In seconds: the poll timer runs at this times 1000 ms, and at 1000 ms when that is zero or
    // less.
    int16_t Interval() const { return mInterval; }
    void setInterval(int16_t v) { mInterval = v; }
    int16_t TotalChannel() const { return mTotalChannel; }
    void setTotalChannel(int16_t v) { mTotalChannel = v; }
    // Below 1, incoming lines are neither stored in the channels nor checked against the channel
    // count.
    int16_t UsedChannel() const { return mUsedChannel; }
    // A negative count is refused: throws vb::Error and keeps the count.
    void setUsedChannel(int16_t v);
    QString Manufacturer() const { return mManufacturer; }
    void setManufacturer(const QString &v) { mManufacturer = v; }
    QString InstrumentID() const { return mInstrumentID; }
    void setInstrumentID(const QString &v) { mInstrumentID = v; }
    QString InstrumentName() const { return mInstrumentName; }
    void setInstrumentName(const QString &v) { mInstrumentName = v; }

private:
    QString mInstrumentName;
    QString mInstrumentID;
    QString mManufacturer;
    int16_t mTotalChannel = 0;
    int16_t mUsedChannel = 0;
    int16_t mInterval = 0;
};
