/*
 * Holds the draft of a status, either text on a coloured card or a file with a caption, and turns
 * it into the map that result() returns. choose() and dropFile() change the file fields together,
 * while the colours, the length limit and the result follow mediaMode(). Lengths are counted in
 * grapheme clusters, so what a reader sees as one character counts as one. setText() stores its
 * text as given; cutting is left to limited().
 */
#include "status_composer_controller.h"

#include "status_rules.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the first `limit` characters (grapheme clusters) end, or -1 when the text has no more than that.
qsizetype cutAt(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        // With a limit of 3, "abcd" is cut at 3, while "abc" ends exactly there and gives -1.
        if (++seen == limit)
            return finder.position() < text.size() ? finder.position() : -1;
    }
    return -1;
}

int characters(const QString &text)
{
    // Counts the same clusters as cutAt(), so the counter and the limit agree; an emoji joined
    // from several code points is one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

StatusComposerController::StatusComposerController(QObject *parent)
    : QObject(parent)
{
}

void StatusComposerController::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void StatusComposerController::setSwatch(int swatch)
{
    // An index outside the list is ignored, which keeps the current swatch.
    if (swatch < 0 || swatch >= swatches().size() || swatch == m_swatch)
        return;
    m_swatch = swatch;
    Q_EMIT swatchChanged();
    // The card colour comes from the swatch, so the look changes with it.
    Q_EMIT lookChanged();
}

QStringList StatusComposerController::swatches() const
{
    return StatusRules::swatches();
}

int StatusComposerController::maxLength() const
{
    return StatusRules::maxTextLength;
}

QString StatusComposerController::counter() const
{
    return QString::number(characters(m_text)) + u'/' + QString::number(StatusRules::maxTextLength);
}

QUrl StatusComposerController::fileUrl() const
{
    return m_file.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_file);
}

QColor StatusComposerController::cardColor() const
{
    if (mediaMode())
        return QColor::fromRgba(0xFF111111u);
    return StatusRules::hex(swatches().value(m_swatch));
}

QColor StatusComposerController::buttonTextColor() const
{
    // On a text card the button's letters take the card's colour; the dark media card has a fixed
    // one instead.
    return mediaMode() ? QColor::fromRgba(0xFFE81235u) : cardColor();
}

QString StatusComposerController::limited(const QString &text) const
{
    // The caption has no limit.
    if (mediaMode())
        return text;
    const qsizetype cut = cutAt(text, StatusRules::maxTextLength);
    return cut < 0 ? text : text.left(cut);
}

void StatusComposerController::choose(const QVariant &file)
{
    // The file may arrive as a URL or as a string, and both are brought to a QUrl to tell a file
    // address from a path.
    const QUrl url = file.typeId() == QMetaType::QUrl ? file.toUrl() : QUrl(file.toString());
    QString path;
    // "C:/a.jpg" parses with the scheme "c" and "/home/a.jpg" with none, so both are taken as
    // plain paths. An https address matches neither branch and leaves the path empty.
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().size() <= 1) // a plain path; a drive letter reads as a scheme
        path = file.toString();
    // A refused choice keeps the file chosen before.
    if (path.isEmpty())
        return;
    m_file = path;
    m_fileName = QFileInfo(path).fileName();
    // Judged by the name alone, not the contents. All three fields are set before the signals, so
    // listeners never see a new path with an old name.
    m_isVideo = StatusRules::isVideo(m_fileName);
    Q_EMIT fileChanged();
    Q_EMIT lookChanged();
}

void StatusComposerController::dropFile()
{
    if (m_file.isEmpty())
        return;
    m_file.clear();
    m_fileName.clear();
    m_isVideo = false;
    Q_EMIT fileChanged();
    Q_EMIT lookChanged();
}

QVariant StatusComposerController::result() const
{
    const QString t = m_text.trimmed();
    // A file may go out without a caption, so empty text is not refused here. A path ending in a
    // slash has no file name, hence the fallback.
    if (mediaMode()) {
        return QVariantMap{{u"text"_s, t},
                           {u"bgColor"_s, QString()},
                           {u"file"_s, m_file},
                           {u"fileName"_s, m_fileName.isEmpty() ? u"status.jpg"_s : m_fileName}};
    }
    // Blank text without a file gives an invalid QVariant, which marks that there is nothing to
    // post.
    if (t.isEmpty())
        return {};
    return QVariantMap{{u"text"_s, t},
                       {u"bgColor"_s, swatches().value(m_swatch)},
                       {u"file"_s, QString()},
                       {u"fileName"_s, QString()}};
}
