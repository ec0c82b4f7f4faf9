// kalvex: the desktop program. The viewer and the shell state live here for the whole run and
// are handed to the main window; files named on the command line are opened once it is shown.

#include "app/display_text.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app/translations.h"
#include "shell/guarded_call.h"
#include "shell/shell_state.h"
#include "view/viewer.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <string>
#include <vector>

namespace {

// The last edge: a failure that leaves a handler the commands do not guard becomes a box, and
// the program goes on with what it holds.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            const kalvex::Message message =
                kalvex::unexpectedFailureMessage(std::current_exception());
            QMessageBox::critical(
                activeWindow(), QString::fromStdString(message.caption),
                QString::fromStdString(message.text + (message.detail.empty()
                                                           ? std::string()
                                                           : "\n" + message.detail)));
            return false;
        }
    }
};

} // namespace

int main(int argc, char* argv[]) {
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvex"));
    QApplication::setApplicationVersion(QStringLiteral("0.6"));
    QApplication::setDesktopFileName(QStringLiteral("kalvex"));
    QApplication::setWindowIcon(kalvex::programIcon());
    kalvex::installJapaneseTranslations(app);

    kalvex::ShellState shell;
    kalvex::CViewer viewer;
    kalvex::MainWindow window(viewer, shell);
    window.show();

    std::vector<std::string> paths;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        paths.push_back(kalvex::pathBytes(arguments[i]));
    window.openStartupFiles(paths);
    return QApplication::exec();
}
