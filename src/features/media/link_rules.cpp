/*
 * Finds web and e-mail addresses in plain text, turns them into links and hands a chosen one to
 * the platform. linkRanges() collects candidates from two patterns, sorts them and drops overlaps;
 * linkedHtml() relies on that order to copy the text piece by piece from left to right. Web
 * matches run to the next white space, so trailing punctuation is cut off afterwards.
 */
#include "link_rules.h"

#include "plugin_registry.h"
#include "url_launcher.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The white space of the ECMAScript `\s` class, spelled out: PCRE's own `\s` knows only the ASCII ones.
#define KV_ES_SPACE "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"

const QRegularExpression &urlRe()
{
    static const QRegularExpression re(u"((?:https?://|www\\.)[^" KV_ES_SPACE "]+)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The domain needs a dot with characters after it, so "user@host" does not match and a full stop
// after an address stays out.
const QRegularExpression &mailRe()
{
    static const QRegularExpression re(u"[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"_s);
    return re;
}

bool trailing(QChar c)
{
    return u".,;:!?)]}"_s.contains(c);
}

QString absolute(const QString &address)
{
    return address.startsWith(u"http"_s, Qt::CaseInsensitive) ? address : u"https://"_s + address;
}

QString escaped(QStringView text)
{
    // Escaping comes first, or it would escape the break tags too. Carriage return with line feed
    // is replaced before the lone line feed, so that the pair gives one clean break.
    QString out = text.toString().toHtmlEscaped();
    out.replace(u"\r\n"_s, u"<br>"_s);
    out.replace(u'\n', u"<br>"_s);
    out.replace(QChar(0x2028), u"<br>"_s);
    return out;
}

} // namespace

std::optional<QString> LinkRules::firstUrl(const QString &text)
{
    const QRegularExpressionMatch match = urlRe().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString address = match.captured(1);
    while (!address.isEmpty() && trailing(address.back()))
        address.chop(1);
    return absolute(address);
}

QList<LinkRules::Range> LinkRules::linkRanges(const QString &text)
{
    QList<Range> ranges;
    for (auto it = urlRe().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = m.capturedEnd(1);
        const qsizetype start = m.capturedStart(1);
        while (end > start && trailing(text.at(end - 1)))
            --end;
        if (end == start)
            continue;
        ranges.append({start, end, absolute(text.mid(start, end - start))});
    }
    // Counted before e-mail ranges are added, so that e-mail matches are checked against web
    // ranges alone.
    const qsizetype webCount = ranges.size();
    for (auto it = mailRe().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        const bool inside = std::any_of(ranges.cbegin(), ranges.cbegin() + webCount,
                                        [&](const Range &r) { return start >= r.start && start < r.end; });
        if (!inside)
            ranges.append({start, m.capturedEnd(), u"mailto:"_s + m.captured()});
    }
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });

    // A range that starts before the end of the one taken is left out.
    QList<Range> kept;
    qsizetype cursor = 0;
    for (const Range &r : std::as_const(ranges)) {
        if (r.start < cursor)
            continue;
        kept.append(r);
        cursor = r.end;
    }
    return kept;
}

QString LinkRules::linkedHtml(const QString &text, const QColor &color)
{
    // HexRgb leaves out the alpha, which only the underline takes into account: an opaque colour
    // gives it 0.4.
    const QString rgb = color.name(QColor::HexRgb);
    // The underline is fainter than the letters, so that a link reads as coloured text rather than as struck.
    const QString underline = u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue())
                                  .arg(QString::number(color.alphaF() * 0.4, 'g', 3));
    QString out = u"<span style=\"white-space: pre-wrap;\">"_s;
    qsizetype cursor = 0;
    for (const Range &r : linkRanges(text)) {
        // Ranges count characters of the raw text, so each piece is cut first and escaped after.
        // Escaping the whole text first would shift the offsets, as an ampersand grows from one
        // character to five.
        out += escaped(QStringView(text).mid(cursor, r.start - cursor));
        // The web pattern lets quotation marks through; escaping the target keeps one from ending
        // the attribute.
        out += u"<a href=\""_s + r.target.toHtmlEscaped() + u"\" style=\"color: "_s + rgb
               + u"; font-weight: 600; text-decoration: underline; text-decoration-color: "_s + underline
               + u";\">"_s
               + escaped(QStringView(text).mid(r.start, r.end - r.start)) + u"</a>"_s;
        cursor = r.end;
    }
    out += escaped(QStringView(text).mid(cursor));
    out += u"</span>"_s;
    return out;
}

Qt::CursorShape LinkRules::cursorShapeOver(const QString &link, bool selectable)
{
    if (!link.isEmpty())
        return Qt::PointingHandCursor;
    return selectable ? Qt::IBeamCursor : Qt::ArrowCursor;
}

// With 3 of 10 characters selected both entries appear, with 10 of 10 only "Copy", with 0 of 10
// only "Select all".
QVariantList LinkRules::copyMenuEntries(int selected, int length)
{
    QVariantList entries;
    if (selected > 0)
        entries.append(QVariantMap{{u"value"_s, u"copy"_s}, {u"label"_s, u"Copy"_s}});
    if (selected < length)
        entries.append(QVariantMap{{u"value"_s, u"selectAll"_s}, {u"label"_s, u"Select all"_s}});
    return entries;
}

bool LinkRules::open(const QString &target)
{
    const QUrl url(target);
    if (!url.isValid() || !UrlLauncher::isAllowed(url))
        return false;
    UrlLauncher *launcher = PluginRegistry::instance().get<UrlLauncher>();
    return launcher && launcher->openUrl(url);
}

QString LinkRules::webAddress(const QString &url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    // The address comes back exactly as given, not in the form QUrl parsed it to.
    return parsed.isValid() && (scheme == u"http" || scheme == u"https") && !parsed.host().isEmpty() ? url : QString();
}
