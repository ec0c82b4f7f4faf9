/*
 * Checks display decoding: valid UTF-8 is kept, other bytes are read as Shift-JIS.
 */
#include "app/display_text.h"

#include <gtest/gtest.h>

namespace kalvex {
namespace {

TEST(DisplayText, Utf8StaysUtf8) {
    EXPECT_EQ(displayName("顔.obj").toStdString(), "顔.obj");
    EXPECT_EQ(displayName("head.obj").toStdString(), "head.obj");
}

TEST(DisplayText, InvalidUtf8IsReadAsShiftJis) {
    // 0x83 cannot start a UTF-8 character, which forces the fallback.
    EXPECT_EQ(displayName("\x83\x65\x83\x58\x83\x67.obj").toStdString(), "テスト.obj");
}

TEST(DisplayText, EachLogLineIsDecodedOnItsOwn) {
    // 8A E7 is 顔 in Shift-JIS, so one log mixes both encodings.
    const std::string log = "<\x8a\xe7.obj>\r\n<顔.obj>\r\n\r\n";
    EXPECT_EQ(displayLog(log).toStdString(), "<顔.obj>\n<顔.obj>\n\n");
}

} // namespace
} // namespace kalvex
