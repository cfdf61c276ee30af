#include "cBuffer.h"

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
    mStore.assign(size_t(capacity) + 1, QString());
}

QString cBuffer::GetData() const {
    return mStore.empty() ? QString() : mStore[0];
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

bool cBuffer::RemoveOldest() {
    if (IsEmpty()) return false;
    for (int32_t i = 0; i < mIndex; ++i)
        mStore[size_t(i)] = std::move(mStore[size_t(i) + 1]);
    mStore[size_t(mIndex)].clear();
    --mIndex;
    return true;
}
