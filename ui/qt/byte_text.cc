/*
 * Converts between the program's byte strings and Qt's UTF-16 text. Mixed text is decoded step by
 * step: a valid UTF-8 sequence is taken whole, and a byte that starts none is read as
 * Windows-1252, so no input is rejected. Package names go through the code page alone, and paths
 * through QFile's own encoding. The right function depends on where the bytes came from, since the
 * bytes themselves do not tell.
 */
#include "ui/qt/byte_text.h"

#include <QFile>

#include "platform/posix/cp1252_codec.h"

namespace stowfold {
namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none.
std::size_t Utf8SequenceLength(const std::string& bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would encode a value under U+0800, which fits in two
        // bytes.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 at most 0x8F to stay within
        // U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // This must come before the reads below, which would otherwise run past the end on a sequence
    // that is cut short.
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

QString MixedBytesToQString(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // The bytes C3 A9 give length 2 and become one "é"; a lone E9 gives 0 and becomes "é"
        // through Windows-1252.
        const std::size_t length = byte < 0x80 ? 0 : Utf8SequenceLength(bytes, at);
        if (length == 0) {
            text.append(QChar(posix::Cp1252CodePoint(bytes[at])));
            ++at;
        } else {
            text.append(QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length)));
            at += length;
        }
    }
    return text;
}

QString Cp1252ToQString(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[static_cast<qsizetype>(i)] = QChar(posix::Cp1252CodePoint(bytes[i]));
    }
    return text;
}

std::string QStringToCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // one character outside the code page, one '?'
            bytes.push_back('?');
        } else {
            bytes.push_back(posix::Cp1252ByteOf(text[i].unicode()).value_or('?'));
        }
    }
    return bytes;
}

QString PathToQString(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string QStringToPath(const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace stowfold
