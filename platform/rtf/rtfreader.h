// Reading rich text files into a text document: paragraphs and their alignment, bold, italics,
// underline, strike-out, font sizes and faces, text and background colours, line breaks and tabs,
// and the text in any 8-bit code page the file names (Cyrillic above all) or as Unicode escapes.
// Pictures, tables' layout, headers and footers and other destinations are skipped; the cells of a
// table come out as tab-separated paragraphs.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace rtf {

// Replaces the document's content with the text of an RTF stream. False (and the document left
// empty) when the bytes are not RTF, or go beyond what is read: more than 64 MiB, or groups nested
// more than 1000 deep.
bool ReadRtf(const QByteArray &bytes, QTextDocument &document);

// The same for a file; false when it cannot be read, is not RTF or goes beyond those bounds.
bool LoadRtfFile(const QString &fileName, QTextDocument &document);

} // namespace rtf
