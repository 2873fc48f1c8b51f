// Reading service replies into records, against parsing the same bytes with QJsonDocument alone (`ratio:`)
// and with simdjson's own parse alone (`ratio-parse:`). Prints the medians and their ratios.

#include "core/models/conv.h"
#include "core/models/json_read.h"
#include "core/models/msg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <simdjson.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Generates two JSON replies, one of messages and one of conversations, and times three ways of
// taking in the same bytes: QJsonDocument, simdjson's DOM parser, and the listFromReply() readers
// of Msg and Conv. main() runs all three in turn on each pass, so a slow spell of the machine
// tends to touch them alike, then compares the medians of the counted passes. Both replies go
// through padded() first, because the simdjson call reads the buffers in place. Something from
// each result is added to sink, which decides the exit code.
constexpr int messageCount = 10000;
constexpr int conversationCount = 2000;
// Counted passes. An odd number gives the median a true middle value: index 7 of 15.
constexpr int runs = 15;

// Some words are multi-byte UTF-8, so the readers do not get ASCII alone. None holds a quote or
// backslash, as they are put into the JSON without escaping.
const char *const words[] = {"hello", "see", "you", "tomorrow", "at", "the", "station", "ok", "👍", "thanks", "café",
                             "meeting", "moved", "to", "3pm", "can", "we", "talk", "later", "?", "Привет", "lol"};

// Joins 1 to maxWords words with single spaces; maxWords must be above zero. The result is never
// empty.
QByteArray sentence(QRandomGenerator &rng, int maxWords)
{
    QByteArray s;
    const int n = 1 + int(rng.bounded(maxWords));
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        s += words[rng.bounded(int(std::size(words)))];
    }
    return s;
}

QByteArray time(QRandomGenerator &rng)
{
    // Days stop at 28, so each date exists in whichever month is drawn.
    return QString::asprintf("2024-%02d-%02d %02d:%02d:%02d", 1 + rng.bounded(12), 1 + rng.bounded(28),
                            rng.bounded(24), rng.bounded(60), rng.bounded(60)).toLatin1();
}

// Shaped like the service's replies: numbers sometimes as text, flags as 0/1, some reactions and replies.
QByteArray messagesReply(QRandomGenerator &rng)
{
    QByteArray out = R"({"success":true,"messages":[)";
    for (int i = 0; i < messageCount; ++i) {
        if (i)
            out += ',';
        const bool image = rng.bounded(10) == 0;
        // Every seventh id is quoted, so a reader has to accept both forms: i = 7 gives "100007"
        // as text, i = 8 gives 100008 as a number.
        out += "{\"id\":" + (i % 7 == 0 ? '"' + QByteArray::number(100000 + i) + '"' : QByteArray::number(100000 + i));
        out += ",\"conversation_id\":" + QByteArray::number(1 + i % 50);
        out += ",\"sender_id\":" + QByteArray::number(1 + rng.bounded(40));
        out += ",\"type\":\"" + QByteArray(image ? "image" : "text") + '"';
        out += ",\"content\":\"" + sentence(rng, 14) + '"';
        out += image ? ",\"file_path\":\"uploads/" + QByteArray::number(i) + ".jpg\",\"file_name\":\"photo.jpg\""_ba
                     : ",\"file_path\":null,\"file_name\":null"_ba;
        out += ",\"created_at\":\"" + time(rng) + '"';
        out += ",\"sender_name\":\"" + sentence(rng, 2) + "\",\"status\":\"read\"";
        out += ",\"is_deleted\":0,\"is_deleted_for_all\":0,\"is_edited\":" + QByteArray(rng.bounded(20) == 0 ? "1" : "0");
        out += ",\"is_starred\":\"" + QByteArray(rng.bounded(30) == 0 ? "1" : "0") + '"';
        // About one message in ten answers the one just before it: i = 5 has id 100005 and replies
        // to 100004. The first can only point at 99999, which is not in the list.
        if (rng.bounded(10) == 0)
            out += ",\"reply_to_id\":" + QByteArray::number(100000 + i - 1)
                    + ",\"reply_content\":\"" + sentence(rng, 6) + "\",\"reply_sender_name\":\"Ann\",\"reply_type\":\"text\"";
        else
            out += ",\"reply_to_id\":null";
        // One draw picks the shape: 0 to 9 a compact string, 10 to 12 an object that itself mixes
        // a plain array with a users object, and the other 87 in 100 null.
        const int r = int(rng.bounded(100));
        if (r < 10)
            out += ",\"reactions\":\"👍:3,❤️:5,👍:7\"";
        else if (r < 13)
            out += R"(,"reactions":{"😂":[3,"5"],"👍":{"users":[7]}})";
        else
            out += ",\"reactions\":null";
        // duration is a number for images and quoted text for the others, and the closing brace
        // ends the message object.
        out += ",\"duration\":" + QByteArray(image ? "0" : "\"0\"") + ",\"wa_id\":\"\"}";
    }
    return out + "]}";
}

QByteArray conversationsReply(QRandomGenerator &rng)
{
    QByteArray out = R"({"success":true,"conversations":[)";
    for (int i = 0; i < conversationCount; ++i) {
        if (i)
            out += ',';
        // Every ninth conversation is a group with a name and avatar of its own. The others have
        // null for both and carry these details in other_user.
        const bool group = i % 9 == 0;
        out += "{\"id\":" + QByteArray::number(1 + i) + ",\"type\":\"" + (group ? "group" : "direct") + '"';
        out += ",\"name\":" + (group ? '"' + sentence(rng, 3) + '"' : "null"_ba);
        out += ",\"avatar\":" + (group ? "\"uploads/g" + QByteArray::number(i) + ".png\"" : "null"_ba);
        out += ",\"channel\":\"kestrivel\",\"last_message_content\":\"" + sentence(rng, 10) + '"';
        out += ",\"last_message_type\":\"text\",\"last_message_at\":\"" + time(rng) + '"';
        out += ",\"last_message_sender\":" + QByteArray::number(1 + rng.bounded(40));
        out += ",\"unread_count\":\"" + QByteArray::number(rng.bounded(5)) + "\",\"is_pinned\":0,\"is_muted\":\"0\"";
        out += ",\"other_user\":";
        if (group) {
            // This brace closes the conversation, as the line that writes other_user is skipped.
            // That line ends with two braces, one for the user and one for the conversation.
            out += "null}";
            continue;
        }
        out += "{\"id\":" + QByteArray::number(1000 + i) + ",\"username\":\"user" + QByteArray::number(i) + '"';
        out += ",\"display_name\":\"" + sentence(rng, 2) + "\",\"avatar\":\"uploads/a" + QByteArray::number(i) + ".jpg\"";
        out += ",\"phone\":\"+4470000" + QByteArray::number(i) + "\",\"status_message\":\"" + sentence(rng, 5) + '"';
        out += ",\"is_online\":" + QByteArray(rng.bounded(3) == 0 ? "1" : "0") + ",\"is_verified\":0,\"is_ai_bot\":0}}";
    }
    return out + "]}";
}

// Sorts a copy and takes the middle value, or the upper of the two for an even count. The list
// must not be empty.
double median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]);
}

} // namespace

// The reply as it arrives from ApiClient: with the reader's room after it.
QByteArray padded(const QByteArray &bytes)
{
    QByteArray out;
    // Reserving before the append leaves spare capacity behind the data without changing size(),
    // so readers may look past the end while the JSON keeps its true length.
    out.reserve(bytes.size() + JsonRead::readPadding);
    out.append(bytes);
    return out;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // One generator feeds both replies in turn, so a change to what messagesReply() draws also
    // changes the conversations.
    QRandomGenerator rng(2024);
    const QByteArray messages = padded(messagesReply(rng));
    const QByteArray conversations = padded(conversationsReply(rng));

    QList<qint64> parseTimes;
    QList<qint64> simdTimes;
    QList<qint64> recordTimes;
    qsizetype sink = 0;
    // One parser serves all passes, so its internal buffers are reused once the warm-up has grown
    // them.
    simdjson::dom::parser dom;
    for (int run = 0; run < runs + 2; ++run) { // the first two warm up
        // Each timing stops before its results are freed.
        QElapsedTimer t;
        qint64 parse = 0;
        qint64 simd = 0;
        qint64 records = 0;
        t.start();
        {
            const QJsonDocument m = QJsonDocument::fromJson(messages);
            const QJsonDocument c = QJsonDocument::fromJson(conversations);
            parse = t.nsecsElapsed();
            sink += m.object().size() + c.object().size();
        }

        // simdjson's own full parse of the same bytes (validating, into its tape), nothing read out of it.
        t.restart();
        {
            simdjson::dom::element m;
            simdjson::dom::element c;
            // The false tells simdjson not to copy the input to add padding, so the room reserved
            // by padded() has to cover what it reads past the end.
            if (dom.parse(messages.constData(), size_t(messages.size()), false).get(m) != simdjson::SUCCESS) {
                std::fprintf(stderr, "records: simdjson failed\n");
                return 1;
            }
            // Has to come before the second parse: the parser holds one document at a time, and
            // parsing again makes m invalid.
            sink += m.is_object();
            if (dom.parse(conversations.constData(), size_t(conversations.size()), false).get(c) != simdjson::SUCCESS) {
                std::fprintf(stderr, "records: simdjson failed\n");
                return 1;
            }
            simd = t.nsecsElapsed();
            sink += c.is_object();
        }

        // What the client does with a reply: the records read from its bytes, nothing else.
        t.restart();
        {
            const auto msgs = Msg::listFromReply(messages, "messages"_L1);
            const auto convs = Conv::listFromReply(conversations, "conversations"_L1);
            records = t.nsecsElapsed();
            // The counts are checked after the time is taken. Without this, a reader that dropped
            // records would simply look faster.
            if (!msgs || !convs || msgs->size() != messageCount || convs->size() != conversationCount) {
                std::fprintf(stderr, "records: reading failed\n");
                return 1;
            }
            sink += msgs->size() + convs->size();
        }
        if (run >= 2) {
            parseTimes.append(parse);
            simdTimes.append(simd);
            recordTimes.append(records);
        }
    }

    // The medians are in nanoseconds; dividing by 1e6 gives milliseconds, and the ratios need no
    // conversion. A ratio of 0.50 means the records took half the time of the parse.
    const double parse = median(parseTimes);
    const double simd = median(simdTimes);
    const double records = median(recordTimes);
    std::printf("bytes: %.1f MB\n", double(messages.size() + conversations.size()) / (1024.0 * 1024.0));
    std::printf("parse: %.1f ms\n", parse / 1e6);
    std::printf("simdjson-parse: %.1f ms\n", simd / 1e6);
    std::printf("records: %.1f ms\n", records / 1e6);
    std::printf("ratio: %.2f\n", records / parse);
    std::printf("ratio-parse: %.2f\n", records / simd);
    return sink > 0 ? 0 : 1;
}
