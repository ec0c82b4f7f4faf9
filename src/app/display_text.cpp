/*
 * Turns byte strings into text for the screen, and text from the interface back into bytes. The
 * display direction tries UTF-8 and falls back to Shift-JIS, and a log makes that choice for each
 * line, so one name in the other encoding leaves its neighbours readable. The way back makes no
 * such choice.
 */
#include "app/display_text.h"

#include <QFile>
#include <QStringDecoder>
#include <string>

namespace kalvex {

QString displayName(std::string_view bytes) {
    QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a multi-byte sequence cut off at the end count as an error instead of
    // waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    QStringDecoder shiftJis("CP932", QStringDecoder::Flag::Stateless);
    if (!shiftJis.isValid())
        return text; // no Shift-JIS codec: replacement characters mark the bad bytes
    return shiftJis.decode(view);
}

QString displayLog(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        std::string_view line = bytes.substr(start, next - start);
        bool newline = !line.empty() && line.back() == '\n';
        if (newline)
            line.remove_suffix(1);
        // One '\r' goes even from a last line without '\n': "a\r\nb\r" becomes "a\nb".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out += displayName(line);
        if (newline)
            out += QLatin1Char('\n');
        start = next;
    }
    return out;
}

std::string bytesOf(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string pathBytes(const QString& path) {
    QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace kalvex
