// Classifier files: any bytes load or are refused; what loads saves and loads again alike.
#include "fuzzfile.h"
#include "kit/core/document.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzz::writeInput(".rsc", data, size);
    auto rsc = kit::loadClassifier(path.toStdString());
    if (!rsc)
        return 0;
    const std::string again = (path + QStringLiteral(".saved")).toStdString();
    if (!kit::saveClassifier(*rsc, again))
        std::abort();
    auto back = kit::loadClassifier(again);
    if (!back || back->kinds.size() != rsc->kinds.size() || back->layers.size() != rsc->layers.size() ||
        back->semantics.size() != rsc->semantics.size())
        std::abort();
    return 0;
}
