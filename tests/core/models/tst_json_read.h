#pragma once

#include <QObject>

// The lenient readers and the one-pass reading of JSON text. The fixtures live in the .cpp: moc misreads raw strings that
// hold "//" or "\"", so it only sees this declaration.
class JsonReadTest : public QObject
{
    Q_OBJECT

    // An object with one member "v" written as `literal`; without a literal (a null array), an empty object.
    static QByteArray wrap(const QByteArray &literal);

private Q_SLOTS:
    void intRule_data();
    void intRule();
    void textRule_data();
    void textRule();
    void flags_data();
    void flags();
    void plainValues();
    void listText_data();
    void listText();
    void replyListText_data();
    void replyListText();
    void rawMembers();
    void replyText_data();
    void replyText();
    void listRecords_data();
    void listRecords();
    void manyMembers();
};
