#pragma once
// The small dialogs of the menu "モーフ(&M)": the new name of a record and the band width of the
// split. Each returns nothing when cancelled.

#include <optional>
#include <string>

class QWidget;

namespace kalvex {

// "名前の変更": the name as shown, edited; the typed text's bytes.
std::optional<std::string> askMTName(QWidget* owner, const std::string& current);
// "左右に分割": the band width as a share of the model's width (default 0.1).
std::optional<float> askSplitBand(QWidget* owner);

} // namespace kalvex
