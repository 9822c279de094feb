// Rich text: the program's reader takes any file without a crash, and a document typed from any text
// (bold switched by the input) is written and read back with the same paragraphs.
#include "fuzzfile.h"
#include "platform/rtf/rtfreader.h"
#include "platform/word/word.h"
#include "support/support.h"

#include <QTextDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = fuzz::writeInput(".rtf", data, size);
    {
        // As the authors' window loads its page.
        QTextDocument document;
        (void)rtf::LoadRtfFile(input, document);
    }

    // Printable text only: what a user types. Each byte 0x01 switches bold for what follows.
    auto app = word::Application::Create();
    word::Document *doc = app->Documents()->Add();
    QString chunk;
    bool bold = false;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        word::Paragraph *p = doc->Paragraphs()->Add();
        p->Range()->InsertBefore(chunk);
        p->Range()->SetBold(bold);
        chunk.clear();
    };
    for (const QChar c : QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))) {
        if (c == QChar(1)) {
            flush();
            bold = !bold;
        } else if (c.isPrint() || c == QLatin1Char('\n')) {
            chunk += c;
        }
    }
    flush();
    const QString out = input + QStringLiteral(".out.rtf");
    doc->SaveAs(out);
    QStringList want;
    for (const auto &p : doc->ParagraphList()) {
        QString text;
        for (const word::Run &r : p->Runs())
            text += r.text;
        want << text;
    }
    if (support::readRtfParagraphTexts(out) != want)
        std::abort();
    return 0;
}
