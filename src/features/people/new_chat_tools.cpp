/*
 * Gives the new-chat dialog a picture's QR text and access to the clipboard, leaving the decoding
 * and the choice of prefill to shared functions.
 */
#include "new_chat_tools.h"

#include "people_rules.h"
#include "qr_image_reader.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray contents(const QUrl &file)
{
    // A bare path such as /tmp/a.png has no file scheme, so it is opened by its text.
    QFile f(file.isLocalFile() ? file.toLocalFile() : file.toString());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

QVariantMap NewChatTools::readPicture(const QUrl &file) const
{
    const QByteArray bytes = contents(file);
    // contents() returns no bytes for a file that cannot be opened too, so that case also reports
    // empty.
    if (bytes.isEmpty())
        return {{u"empty"_s, true}};
    return {{u"text"_s, decodeQrImage(bytes).value_or(QString())}};
}

QString NewChatTools::pastePrefill() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return PeopleRules::pastePrefill(clipboard ? clipboard->text() : QString());
}

void NewChatTools::copy(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
