// Another instance of the application saving one file: writes the text of the
// command line to the file through the application's writer, as a file of the
// application's own folder, and prints "saved", or the error and exits 1.
//
// Usage: kadrel_save_helper <file> <text>
#include "Foundation/JsonFileWriter.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: kadrel_save_helper <file> <text>\n");
        return 2;
    }
    try {
        JsonFileWriter::Options options;
        options.ownFolder = true;
        JsonFileWriter::writeBytes(arguments.at(1), arguments.at(2).toUtf8(), options);
    } catch (const JsonWriteError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("saved\n");
    return 0;
}
