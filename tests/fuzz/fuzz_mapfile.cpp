// Opening a map file: any bytes open as a map or are refused, without a crash and without the file
// being changed when refused.
#include "fuzzfile.h"
#include "kit/core/document.h"

#include <QCryptographicHash>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzz::writeInput(".sit", data, size);
    auto map = kit::MapFile::open(path.toStdString());
    if (map) {
        kit::Frame all = map->frame();
        std::vector<kit::ObjectRef> found;
        map->query(all, found);
        // Every object read whole: subjects, texts, semantics and drawing elements in range.
        for (const kit::ObjectRef o : found)
            (void)o.toObject();
        return 0;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) ||
        f.readAll() != QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))
        std::abort(); // a refused file was written to
    return 0;
}
