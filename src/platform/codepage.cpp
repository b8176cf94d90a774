/*
 * Holds the Windows-1252 mapping of the bytes 0x80 to 0x9F, which is the only part not handled
 * inline. A 32-entry table gives the character of each of those bytes, and the same table is
 * searched in reverse to find the byte of a character outside Latin-1.
 */
#include "platform/codepage.h"

#include <QString>

namespace tez::platform {

namespace {
// Code points of bytes 0x80..0x9F; 0 where the code page has no character.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

bool Cp1252ByteBeyondLatin1(char16_t u, char* byte) {
    // A slot holding 0, such as the one for byte 0x81, means the byte has no character. U+0081
    // then maps back to byte 0x81, so such bytes survive a read and a write.
    if (u >= 0x80 && u < 0xA0 && kCp1252High[u - 0x80] == 0) {
        *byte = char(u);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u) {
            *byte = char(0x80 + i);
            return true;
        }
    }
    *byte = '?';
    return false;
}

char16_t Cp1252CharOfHighByte(unsigned char byte) {
    // For 0x80..0x9F the low five bits are the table slot, so 0x9D gives slot 29. That slot holds
    // 0, so 0x9D comes back as U+009D.
    const char16_t c = kCp1252High[byte & 0x1F];
    return c ? c : byte;
}

QString OnlyCp1252(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (InCp1252(c.unicode()))
            out += c;
    return out;
}

} // namespace tez::platform
