// BSTR: length-prefixed UTF-16 text.

#include "oleauto.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Length prefix (bytes, without the terminator) sits right before the text.
BSTR allocRaw(UINT bytes) {
    // The cap keeps the prefix, the text and the terminator within a 32-bit size; larger requests
    // return null instead of allocating.
    if (bytes > 0x7FFFFFF0u) return nullptr;
    // The block is laid out as a 4-byte length, then the text bytes, then one zero OLECHAR. The
    // caller gets a pointer just past the length, so SysFreeString and SysStringByteLen must step
    // back 4 bytes to reach the block.
    auto *block = static_cast<char *>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const uint32_t len = bytes;
    std::memcpy(block, &len, sizeof len);
    std::memset(block + sizeof(uint32_t) + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + sizeof(uint32_t));
}

UINT olestrLen(const OLECHAR *s) {
    UINT n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

extern "C" BSTR SysAllocString(const OLECHAR *psz) {
    if (!psz) return nullptr;
    return SysAllocStringLen(psz, olestrLen(psz));
}

extern "C" BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui) {
    // This limit keeps the byte count from overflowing: 0x3FFFFFF0 characters times 2 bytes is
    // 0x7FFFFFE0, which is still under allocRaw's cap.
    if (ui > 0x3FFFFFF0u) return nullptr;
    BSTR b = allocRaw(ui * sizeof(OLECHAR));
    if (!b) return nullptr;
    // A null source still gives a string of ui characters, all zero.
    if (strIn)
        std::memcpy(b, strIn, ui * sizeof(OLECHAR));
    else
        std::memset(b, 0, ui * sizeof(OLECHAR));
    return b;
}

extern "C" BSTR SysAllocStringByteLen(const char *psz, UINT len) {
    BSTR b = allocRaw(len);
    if (!b) return nullptr;
    auto *bytes = reinterpret_cast<char *>(b);
    if (psz)
        std::memcpy(bytes, psz, len);
    else
        std::memset(bytes, 0, len);
    bytes[len] = 0; // an odd byte count still ends with a zero byte
    return b;
}

// Returns 1 on success. Returns 0 when pbstr is null or the copy cannot be made, and then *pbstr
// is left untouched. A null psz frees the old string and stores null.
extern "C" int SysReAllocString(BSTR *pbstr, const OLECHAR *psz) {
    if (!pbstr) return 0;
    BSTR fresh = SysAllocString(psz);
    if (psz && !fresh) return 0;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return 1;
}

extern "C" void SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(reinterpret_cast<char *>(bstrString) - sizeof(uint32_t));
}

extern "C" UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    uint32_t len;
    // The length is copied out with memcpy, so the prefix is never read through a misaligned
    // pointer.
    std::memcpy(&len, reinterpret_cast<char *>(bstr) - sizeof(uint32_t), sizeof len);
    return len;
}

extern "C" UINT SysStringLen(BSTR pbstr) {
    // The length is rounded down for odd byte counts from SysAllocStringByteLen: 5 bytes gives 2
    // characters.
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}
