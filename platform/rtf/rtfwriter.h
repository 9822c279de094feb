// The one writer of rich text files (RTF): the contest wizard's questionnaire, the object card's saved
// report and the demo region's texts all come out through it, so every word processor reads them the
// same way. Text outside ASCII is written as \uN escapes, so the files are plain ASCII whatever their
// language; the font table names one Cyrillic-capable font.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <stdexcept>
#include <vector>

class QTextDocument;

namespace rtf {

// A stretch of text in one type.
struct Run {
    QString text;
    bool bold = false;
    bool italic = false;
    QColor color = {};  // invalid: the reader's automatic colour
    int halfPoints = 0; // font size in half points; 0: the document's size
};

// A paragraph is its runs, without the paragraph mark.
using Paragraph = std::vector<Run>;

struct Document {
    QString fontFamily = QStringLiteral("Times New Roman");
    int halfPoints = 24; // 12 points
    std::vector<Paragraph> paragraphs;
};

class EWriteError : public std::runtime_error {
public:
    explicit EWriteError(const QString &message);
    QString Message() const;
};

// The document as RTF.
QByteArray Write(const Document &document);

// A rich-text page (e.g. a read-only rich edit's content) as a document: one paragraph per text block,
// each run keeping its bold and italic type, its colour when one is set and its size when it differs
// from the page's default font.
Document FromTextDocument(const QTextDocument &text);

// Writes the RTF of the document to the file, replacing an existing one only once the new content is
// complete. The path may be Windows-style. Raises EWriteError naming the file when it cannot be written.
void SaveToFile(const Document &document, const QString &fileName);

} // namespace rtf
