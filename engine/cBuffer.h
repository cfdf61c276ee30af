/*
 * Each value goes in at the next free slot after mIndex, and once the buffer is full the value in
 * slot 0 is dropped and the rest move down one slot, so the store keeps arrival order from slot 0
 * up to mIndex.
 */
#pragma once
// One channel: display attributes and a first-in first-out store of its
// values as text.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class cBuffer {
public:
    cBuffer();

    // Takes effect only while no value is stored; a capacity of 5 gives a store of 6 slots, one
    // more than the values it can hold.
    void SetSize(int32_t capacity);
    int32_t GetSize() const { return mSize; }
    void SetData(const QString &value) { AddData(value); }
    // The same, reusing the storage of the value it lets go.
    void SetData(QStringView value);
    QString GetData() const { return LatestData(); }
    // Slot 0 is the first-in position, the one RemoveOldest shifts out when a value is added to a
    // full buffer.
    const QString &LatestData() const {
        static const QString none;
        return mStore.empty() ? none : mStore[0];
    }
    // The copy includes the slots past mIndex that hold no value, so its size is the store's size,
    // not the count of values.
    std::vector<QString> GetAllData() const { return mStore; }

    // Exchanged as double, stored as single.
    double YMax() const { return mYMax; }
    // Single precision rounds the value: setYMax(0.1) reads back as about 0.100000001490116.
    void setYMax(double v) { mYMax = static_cast<float>(v); }
    double YMin() const { return mYMin; }
    void setYMin(double v) { mYMin = static_cast<float>(v); }
    double AllowedMax() const { return mAllowedMax; }
    void setAllowedMax(double v) { mAllowedMax = static_cast<float>(v); }
    double AllowedMin() const { return mAllowedMin; }
    void setAllowedMin(double v) { mAllowedMin = static_cast<float>(v); }
    const QString &DataName() const { return mDataName; }
    void setDataName(const QString &v) { mDataName = v; }
    QString DataUnit() const { return mDataUnit; }
    void setDataUnit(const QString &v) { mDataUnit = v; }
    float UnitCF() const { return mUnitCF; }
    void setUnitCF(float v) { mUnitCF = v; }
    QString UnitFmt() const { return mUnitFmt; }
    void setUnitFmt(const QString &v) { mUnitFmt = v; }

private:
    // With the default size 3600, the buffer is full at mIndex 3599, which is 3600 values.
    bool IsFull() const { return mIndex == mSize - 1; }
    bool IsEmpty() const { return mIndex == -1; }
    void AddData(const QString &value);
    bool RemoveOldest();

    QString mDataName;
    float mYMax = 0;
    float mAllowedMax = 0;
    float mAllowedMin = 0;
    float mYMin = 0;
    QString mDataUnit;
    float mUnitCF = 0;
    QString mUnitFmt;
    // Slot of the newest value; -1 while the buffer holds none.
    int32_t mIndex = -1;
    int32_t mSize = 3600;
    std::vector<QString> mStore;
};
