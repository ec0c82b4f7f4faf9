#pragma once
// The interface is Japanese whatever the system's locale: Qt's own texts (file dialogs, message
// box buttons, context menus) come from Qt's Japanese translations.

class QCoreApplication;

namespace kalvex {

// Installs qtbase_ja from Qt's translations folder on the application. False when the file is
// not there (Qt's texts then stay English).
bool installJapaneseTranslations(QCoreApplication& application);

} // namespace kalvex
