// The word-processor automation the contest wizard drives: an application with a collection of
// documents, each a list of paragraphs whose ranges take text and bold type, saved as RTF (which word
// processors open whatever the file's extension, "Anketa.doc" included).
//
// Call shape kept from automation: app->Documents()->Add(); doc->Paragraphs()->Item(n)->Range()->
// InsertBefore(text). Indexes are 1-based; a bad index or a failed save raises EOleException.
#pragma once

#include "platform/rtf/rtfwriter.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace word {

class EOleException : public std::runtime_error {
public:
    explicit EOleException(const QString &message);
    QString Message() const;
};

// A stretch of a paragraph's text; the wizard's documents use its bold type only.
using Run = rtf::Run;

class Paragraph;

// The text of one paragraph, without its paragraph mark.
class Range {
public:
    // Inserts at the start; the text takes the type of what follows it. Line breaks ("\r\n", "\r",
    // "\n") in the text start new paragraphs, as typing them would.
    void InsertBefore(const QString &text);
    bool Bold() const;
    void SetBold(bool bold);
    QString Text() const;

private:
    friend class Paragraph;
    explicit Range(Paragraph *paragraph) : FParagraph(paragraph) {}
    Paragraph *FParagraph;
};

class Document;

class Paragraph {
public:
    class Range *Range() {
        return &FRange;
    }
    const std::vector<Run> &Runs() const { return FRuns; }

private:
    friend class Range;
    friend class Paragraphs;
    friend class Document;
    explicit Paragraph(Document *document) : FDocument(document), FRange(this) {}
    Document *FDocument;
    class Range FRange;
    std::vector<Run> FRuns;
    bool FMarkBold = false; // type of the paragraph mark, taken by text typed into an empty paragraph
};

class Paragraphs {
public:
    // Appends a paragraph after the last one.
    Paragraph *Add();
    Paragraph *Item(int index);
    int Count() const;

private:
    friend class Document;
    explicit Paragraphs(Document *document) : FDocument(document) {}
    Document *FDocument;
};

class Application;

class Document {
public:
    ~Document();
    class Paragraphs *Paragraphs() {
        return &FParagraphsApi;
    }
    // Writes the document as RTF (non-ASCII characters as \uN escapes); replaces an existing file.
    // The path may be Windows-style. Raises EOleException when the file cannot be written.
    void SaveAs(const QString &fileName);
    void Close();

    // The paragraphs as they stand (for reading the document back).
    const std::vector<std::unique_ptr<Paragraph>> &ParagraphList() const { return FParagraphs; }

private:
    friend class Documents;
    friend class Paragraphs;
    friend class Range;
    explicit Document(Application *application);
    Application *FApplication;
    class Paragraphs FParagraphsApi;
    std::vector<std::unique_ptr<Paragraph>> FParagraphs;
};

class Documents {
public:
    // A new document holds one empty paragraph.
    Document *Add();
    Document *Item(int index);
    int Count() const;

private:
    friend class Application;
    friend class Document;
    explicit Documents(Application *application) : FApplication(application) {}
    Application *FApplication;
    std::vector<std::unique_ptr<Document>> FItems;
};

class Application {
public:
    // Starts the word processor for the given automation name ("Word.Application"). Raises
    // EOleException when it cannot be started (an unknown name, or a start refused).
    static std::unique_ptr<Application> Create(const QString &progId = QStringLiteral("Word.Application"));
    ~Application();

    void SetDisplayAlerts(bool on) { FDisplayAlerts = on; }
    bool DisplayAlerts() const { return FDisplayAlerts; }
    void SetVisible(bool on) { FVisible = on; }
    bool Visible() const { return FVisible; }
    class Documents *Documents() {
        return &FDocuments;
    }

    // For tests: a non-empty message makes every following start fail with it; '' lets starts succeed.
    static void SetStartFailure(const QString &message);

private:
    friend class Document;
    Application();
    bool FDisplayAlerts = true;
    bool FVisible = false;
    class Documents FDocuments;
};

} // namespace word
