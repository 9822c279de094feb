// The program running over the generated small demo region, as the tests of the windows drive it:
// the region laid into a temporary program folder, the start-up objects made over it and the main
// window shown, which opens the map.
#pragma once

#include "demo/generator.h"
#include "kit/view/mapview.h"
#include "shell/main.h"
#include "shell/program.h"
#include "support/support.h"

namespace demoprogram {

// Lays the small demo region into the folder; '' when it was laid, else what failed.
inline QString make(const QString &folder) {
    if (folder.isEmpty())
        return QStringLiteral("no temporary folder");
    const demo::Result result = demo::generateRegion(folder, demo::Variant::Small);
    return result.ok ? QString() : result.error;
}

// Makes the start-up objects over the program folder and shows the main window; whether the map opened.
inline bool start(const QString &programFolder) {
    SetProgramFolder(programFolder);
    CreateStartupObjects();
    MainForm->resize(1000, 800);
    MainForm->show();
    return MainForm->MapView()->MapView();
}

inline void stop() {
    FreeStartupObjects();
    SetProgramFolder(QString());
}

} // namespace demoprogram
