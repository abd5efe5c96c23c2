#pragma once

// The note report: a rich-text document (the note editor's) printed page by page. The report works
// on its own copy of the document, laid out for the page at the report's resolution, so the note
// editor is left untouched and the page breaks are the same on screen and on paper.

#include "views/printing/PrintReport.h"

#include <QImage>
#include <memory>

class QTextDocument;

namespace qel {

class TTextDocumentReport final : public TPrintReport {
public:
    TTextDocumentReport(const QTextDocument& document, QString caption);
    ~TTextDocumentReport() override;

    QString DocumentCaption() const override { return m_caption; }
    void Layout(const QPageLayout& pageLayout) override;
    int PageCount() const override;
    void PaintPage(QPainter& painter, int page) override;

private:
    QString m_caption;
    // A device at the report's resolution that the copy is laid out for.
    QImage m_layoutDevice;
    std::unique_ptr<QTextDocument> m_document;
};

} // namespace qel
