/*
 * Only the used-channel count has a check: negative values throw.
 */
#include "cInstrument.h"

#include "forms/vb.h"

void cInstrument::setUsedChannel(int16_t v) {
    if (v < 0)
        throw vb::Error(vb::ErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
    mUsedChannel = v;
}
