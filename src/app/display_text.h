#pragma once
// Names read from files are byte strings. They are shown as UTF-8, or, when a line is not valid
// UTF-8, as Shift-JIS (code page 932), the encoding of files made on Japanese Windows.

#include <QString>
#include <string_view>

namespace kalvex {

// One name or line.
QString displayName(std::string_view bytes);
// A log with "\r\n" line ends: each line decoded on its own, shown with "\n".
QString displayLog(std::string_view bytes);
// The bytes of a path or name typed or chosen in the interface (UTF-8, the platform's encoding).
std::string bytesOf(const QString& text);
// A file path as the file system takes it (QFile::encodeName).
std::string pathBytes(const QString& path);

} // namespace kalvex
