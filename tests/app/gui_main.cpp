// GoogleTest with a QApplication around it, for the tests that drive the real widgets.

#include "app/translations.h"

#include <QApplication>
#include <dlfcn.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Keep Mesa's software driver mapped after the GL library lets it go, so that the leak
    // checker at exit can name it (its own allocations are suppressed by name, lsan_gui.supp).
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    kalvex::installJapaneseTranslations(app); // as the program does
    return RUN_ALL_TESTS();
}
