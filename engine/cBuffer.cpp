#include "cBuffer.h"

#include <algorithm>

namespace {
// Capacity at construction; the store grows only past this position.
constexpr int32_t kInitialSize = 3600;
} // namespace

cBuffer::cBuffer() : mStore(size_t(kInitialSize) + 1) {}

void cBuffer::SetSize(int32_t capacity) {
    // Only a buffer without values is resized; a capacity below 1 could hold
    // nothing and is ignored.
    if (!IsEmpty() || capacity < 1) return;
    mSize = capacity;
    // A fresh store: assigning would keep the room of the 3600 values the
    // buffer was made with (some 86 kB per channel) for the life of the buffer.
    std::vector<QString>(size_t(capacity) + 1).swap(mStore);
}

void cBuffer::AddData(const QString &value) {
    if (IsFull()) {
        RemoveOldest();
        ++mIndex;
    } else {
        ++mIndex;
        if (mIndex > kInitialSize) mStore.resize(size_t(mIndex) + 1);
    }
    mStore[size_t(mIndex)] = value;
}

void cBuffer::SetData(QStringView value) {
    QString *slot = nullptr;
    if (IsFull()) {
        // The oldest value's storage moves to the newest place.
        std::rotate(mStore.begin(), mStore.begin() + 1, mStore.begin() + mIndex + 1);
        slot = &mStore[size_t(mIndex)];
    } else {
        ++mIndex;
        if (mIndex > kInitialSize) mStore.resize(size_t(mIndex) + 1);
        slot = &mStore[size_t(mIndex)];
    }
    if (slot->isDetached() && slot->capacity() >= value.size()) {
        if (slot->size() != value.size()) slot->resize(value.size());
        std::copy(value.begin(), value.end(), slot->data());
    } else {
        *slot = value.toString();
    }
}

bool cBuffer::RemoveOldest() {
    if (IsEmpty()) return false;
    for (int32_t i = 0; i < mIndex; ++i)
        mStore[size_t(i)] = std::move(mStore[size_t(i) + 1]);
    mStore[size_t(mIndex)].clear();
    --mIndex;
    return true;
}
