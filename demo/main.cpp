// Lays the demo region into a program folder.
//   kaldo_demogen FOLDER [--large | --small]
#include "generator.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

// Exits with 2 on bad arguments, 1 when generation fails, and 0 after printing the object and
// point counts.
int main(int argc, char **argv) {
    // Pictures of the materials are painted without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString folder;
    demo::Variant variant = demo::Variant::Normal;
    // The first argument not starting with "--" is the folder; a second such argument or any other
    // option is rejected, and the last of --large or --small wins.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--large")
            variant = demo::Variant::Large;
        else if (args[i] == "--small")
            variant = demo::Variant::Small;
        else if (!args[i].startsWith("--") && folder.isEmpty())
            folder = args[i];
        else {
            std::fprintf(stderr, "unknown argument: %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    // Without a folder nothing is written and only the usage line is printed.
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: kaldo_demogen FOLDER [--large | --small]\n");
        return 2;
    }
    // The timing covers only generateRegion, not application start-up or argument parsing.
    QElapsedTimer timer;
    timer.start();
    const demo::Result r = demo::generateRegion(folder, variant);
    if (!r.ok) {
        std::fprintf(stderr, "demo region: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("demo region: %lld objects, %lld points in %.1f s -> %s\n", r.objects, r.points,
                double(timer.elapsed()) / 1000, qPrintable(folder));
    return 0;
}
