/*
 * Holds a word-processor document in memory as an object tree. Application owns Documents, which
 * owns each Document, and each Document owns its Paragraph list; every Paragraph holds its runs of
 * text and the bold type of its mark. A Range edits its Paragraph and reaches the Document's list
 * through back-pointers, and Paragraphs works directly on the vector its Document holds. SaveAs
 * copies the runs into an rtf::Document for rtf::SaveToFile. RTF write errors and bad 1-based
 * indexes come out as EOleException. Application::Create checks the automation name and a
 * process-wide start-failure message before it builds anything.
 */
#include "platform/word/word.h"

#include <QStringList>

namespace word {

namespace {

// Shared by every call to Create; an empty message lets starts succeed.
QString &startFailure() {
    static QString message;
    return message;
}

} // namespace

// toStdString stores the message as UTF-8 and Message decodes it with fromStdString, so non-ASCII
// text survives the round trip.
EOleException::EOleException(const QString &message) : std::runtime_error(message.toStdString()) {}

QString EOleException::Message() const {
    return QString::fromStdString(what());
}

// --- Range ---------------------------------------------------------------------------------------

void Range::InsertBefore(const QString &text) {
    Paragraph *p = FParagraph;
    QString normal = text;
    // "\r\n" is replaced first so that it counts as one break: "a\r\nb" becomes "a\nb" and gives
    // two pieces, not three.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList pieces = normal.split(QLatin1Char('\n'));
    // Inserted text takes the type of what follows it: the paragraph's first run, or its mark.
    const bool bold = p->FRuns.empty() ? p->FMarkBold : p->FRuns.front().bold;

    if (pieces.size() == 1) {
        // Empty text without a break changes nothing, not even an empty run.
        if (text.isEmpty())
            return;
        // When runs exist, bold was read from the first run, so the text joins that run; an empty
        // paragraph gets its first run here.
        if (!p->FRuns.empty() && p->FRuns.front().bold == bold)
            p->FRuns.front().text.prepend(text);
        else
            p->FRuns.insert(p->FRuns.begin(), Run{.text = text, .bold = bold});
        return;
    }
    // Line breaks make paragraphs: the pieces before the last one become new paragraphs in front of
    // this one, and the last piece goes to the start of this paragraph.
    auto &list = p->FDocument->FParagraphs;
    // Finds this paragraph's place in the document's list; the new paragraphs go in front of it.
    auto at = list.begin();
    while (at != list.end() && at->get() != p)
        ++at;
    std::vector<std::unique_ptr<Paragraph>> fresh;
    // "A\nB\nC" makes new paragraphs "A" and "B" before this one and puts "C" at its start; "X\n"
    // adds paragraph "X" and leaves this one unchanged.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        auto np = std::unique_ptr<Paragraph>(new Paragraph(p->FDocument));
        np->FMarkBold = bold;
        // An empty piece becomes an empty paragraph whose mark still carries the bold type.
        if (!pieces[i].isEmpty())
            np->FRuns.push_back(Run{.text = pieces[i], .bold = bold});
        fresh.push_back(std::move(np));
    }
    // Ownership moves into the list. Growing the vector moves only the unique_ptrs, so p and every
    // Range pointer stay valid.
    list.insert(at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    if (!pieces.last().isEmpty()) {
        if (!p->FRuns.empty() && p->FRuns.front().bold == bold)
            p->FRuns.front().text.prepend(pieces.last());
        else
            p->FRuns.insert(p->FRuns.begin(), Run{.text = pieces.last(), .bold = bold});
    }
}

// True only when every run is bold; a paragraph without runs answers with its mark's type.
bool Range::Bold() const {
    const Paragraph *p = FParagraph;
    for (const Run &r : p->FRuns)
        if (!r.bold)
            return false;
    return p->FRuns.empty() ? p->FMarkBold : true;
}

// The mark changes too, so text inserted later into an emptied paragraph keeps the new type.
void Range::SetBold(bool bold) {
    FParagraph->FMarkBold = bold;
    for (Run &r : FParagraph->FRuns)
        r.bold = bold;
}

QString Range::Text() const {
    QString text;
    for (const Run &r : FParagraph->FRuns)
        text += r.text;
    return text;
}

// --- Paragraphs ------------------------------------------------------------------------------------

Paragraph *Paragraphs::Add() {
    auto &list = FDocument->FParagraphs;
    auto p = std::unique_ptr<Paragraph>(new Paragraph(FDocument));
    // A new paragraph continues the type of the one before it, as pressing Enter at the end would.
    if (!list.empty())
        p->FMarkBold = list.back()->FMarkBold;
    list.push_back(std::move(p));
    return list.back().get();
}

Paragraph *Paragraphs::Item(int index) {
    auto &list = FDocument->FParagraphs;
    // Indexes run from 1 to Count(); anything else raises the collection error.
    if (index < 1 || index > int(list.size()))
        throw EOleException(QStringLiteral("The requested member of the collection does not exist."));
    return list[size_t(index - 1)].get();
}

int Paragraphs::Count() const {
    return int(FDocument->FParagraphs.size());
}

// --- Document --------------------------------------------------------------------------------------

Document::Document(Application *application) : FApplication(application), FParagraphsApi(this) {
    // Starts with one empty paragraph, so Paragraphs()->Item(1) works right after
    // Documents()->Add().
    FParagraphs.push_back(std::unique_ptr<Paragraph>(new Paragraph(this)));
}

Document::~Document() = default;

void Document::SaveAs(const QString &fileName) {
    rtf::Document document;
    for (const auto &p : FParagraphs)
        document.paragraphs.push_back(p->FRuns);
    try {
        rtf::SaveToFile(document, fileName);
    } catch (const rtf::EWriteError &error) {
        // Write failures reach the caller as EOleException with the writer's message.
        throw EOleException(error.Message());
    }
}

void Document::Close() {
    // Removes the document from its application; the object is gone after this call.
    auto &items = FApplication->FDocuments.FItems;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->get() == this) {
            // Erasing destroys this document, so the method returns at once and touches no member
            // afterwards.
            items.erase(it);
            return;
        }
    }
}

// --- Documents -------------------------------------------------------------------------------------

Document *Documents::Add() {
    // The document is owned here, and the returned pointer is valid until Close.
    FItems.push_back(std::unique_ptr<Document>(new Document(FApplication)));
    return FItems.back().get();
}

Document *Documents::Item(int index) {
    if (index < 1 || index > int(FItems.size()))
        throw EOleException(QStringLiteral("The requested member of the collection does not exist."));
    return FItems[size_t(index - 1)].get();
}

int Documents::Count() const {
    return int(FItems.size());
}

// --- Application -----------------------------------------------------------------------------------

Application::Application() : FDocuments(this) {}

Application::~Application() = default;

std::unique_ptr<Application> Application::Create(const QString &progId) {
    // The name is compared without regard to case: "word.application" is accepted too.
    if (progId.compare(QLatin1String("Word.Application"), Qt::CaseInsensitive) != 0)
        throw EOleException(QStringLiteral("Invalid class string"));
    // A start failure is checked only after the name, so an unknown name is reported first.
    if (!startFailure().isEmpty())
        throw EOleException(startFailure());
    return std::unique_ptr<Application>(new Application());
}

void Application::SetStartFailure(const QString &message) {
    startFailure() = message;
}

} // namespace word
