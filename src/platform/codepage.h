#pragma once
// Windows-1252, the one-byte code page of every text the program stores: which characters it
// holds and their bytes. The text boxes take only these characters.

#include <QChar>
#include <QString>
#include <QStringView>

namespace tez::platform {

// The bytes 0x80 to 0x9F and the characters beyond 0xFF, out of line; the common case below
// stays inline for the readers that turn thousands of texts.
bool Cp1252ByteBeyondLatin1(char16_t c, char* byte);
char16_t Cp1252CharOfHighByte(unsigned char byte);

// The byte of `c`; false (and '?') for a character the code page has no byte for. The bytes
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which have no character, stand for themselves (U+0081...),
// so every byte read from a file is written back unchanged.
inline bool Cp1252Byte(char16_t c, char* byte) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        *byte = char(c);
        return true;
    }
    return Cp1252ByteBeyondLatin1(c, byte);
}

// The character of `byte`.
inline char16_t Cp1252Char(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? Cp1252CharOfHighByte(byte) : byte;
}

// Whether the code page holds `c` (half of a character outside the first plane: never).
inline bool InCp1252(char16_t c) {
    char byte;
    return !QChar::isSurrogate(c) && Cp1252Byte(c, &byte);
}

// `text` without the characters the code page does not hold.
QString OnlyCp1252(QStringView text);

} // namespace tez::platform
