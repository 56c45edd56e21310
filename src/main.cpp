#include "Localization/L10nKeys.h"
#include "Localization/L10nRuntime.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <clocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kadrel"));
    QApplication::setOrganizationName(QStringLiteral("Kadrel"));
    // libmpv needs "C" numbers; Qt sets LC_NUMERIC from the environment.
    std::setlocale(LC_NUMERIC, "C");

    QMainWindow window;
    window.setWindowTitle(L10nRuntime::text(L10nKeys::Welcome::title));
    auto *label = new QLabel(L10nRuntime::text(L10nKeys::App::bootstrapChecking));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
