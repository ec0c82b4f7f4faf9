/*
 * Runs two modal input dialogs and returns the entered value, or nothing on cancel. The name
 * dialog tests its text with isUsableMorphTargetName both while typing, to grey OK, and after
 * closing; the band dialog leaves the limits to its number field.
 */
#include "app/list_edit_dialogs.h"

#include "app/display_text.h"
#include "morph/morph_target.h"
#include "shell/list_edits.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QTimer>

namespace kalvex {

std::optional<std::string> askMTName(QWidget* owner, const std::string& current) {
    QInputDialog dialog(owner);
    dialog.setObjectName("renameDialog");
    dialog.setWindowTitle(QString::fromUtf8("名前の変更"));
    dialog.setLabelText(QString::fromUtf8("新しい名前:"));
    dialog.setInputMode(QInputDialog::TextInput);
    // Kept to tell after closing whether the text was edited.
    const QString shown = displayName(current);
    dialog.setTextValue(shown);
    // OK waits for a name the list can keep.
    auto allowOk = [&dialog](const QString& text) {
        // The lookup is repeated on each call and does nothing while the buttons do not exist yet.
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setEnabled(isUsableMorphTargetName(bytesOf(text)));
    };
    QObject::connect(&dialog, &QInputDialog::textValueChanged, &dialog, allowOk);
    // The buttons exist once the dialog is up.
    QTimer::singleShot(0, &dialog, [&dialog, allowOk] { allowOk(dialog.textValue()); });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Untouched, a name shown decoded from Shift-JIS keeps its own bytes.
    if (dialog.textValue() == shown)
        return current;
    std::string name = bytesOf(dialog.textValue());
    if (!isUsableMorphTargetName(name)) // Return in the field bypasses the greyed button
        return std::nullopt;
    return name;
}

std::optional<float> askSplitBand(QWidget* owner) {
    QInputDialog dialog(owner);
    dialog.setObjectName("splitDialog");
    dialog.setWindowTitle(QString::fromUtf8("左右に分割"));
    dialog.setLabelText(QString::fromUtf8("中央の帯の幅(モデルの幅に対する割合):"));
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setDoubleRange(0.0, 10.0);
    // Four decimals allow a band such as 0.0125. The value is a share of the width: 0.1 on a model
    // 20 wide means a band of 2.
    dialog.setDoubleDecimals(4);
    dialog.setDoubleStep(0.01);
    dialog.setDoubleValue(kDefaultSplitBand);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return static_cast<float>(dialog.doubleValue());
}

} // namespace kalvex
