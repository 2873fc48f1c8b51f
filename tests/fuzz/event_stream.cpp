// The event stream's body: split into lines however the bytes arrive, each line read as an id or an event,
// and message events weighed for a notification.
#include "core/models/json_read.h"
#include "core/realtime/message_notice.h"
#include "core/realtime/realtime_event.h"
#include "core/realtime/sse_line_reader.h"
#include "core/realtime/sse_stream.h"
#include "fuzz_support.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype maxLine = 512; // small, so that inputs reach the limit

struct Lines
{
    QStringList lines;
    SseLineReader::Result result = SseLineReader::Result::Ok;
};

Lines readAll(const QList<QByteArrayView> &chunks)
{
    Lines out;
    SseLineReader reader(maxLine);
    for (const QByteArrayView chunk : chunks) {
        out.result = reader.feed(chunk, [&out](QStringView line) {
            FUZZ_CHECK(!line.contains(u'\n'));
            out.lines.append(line.toString());
            return true;
        });
        if (out.result != SseLineReader::Result::Ok)
            break;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Chunked input = Fuzz::chunked(Fuzz::bytes(data, size));
    const Lines whole = readAll({input.stream});
    const Lines pieces = readAll(input.chunks);
    // How the bytes were cut must not change what is read.
    FUZZ_CHECK(whole.result == pieces.result);
    FUZZ_CHECK(whole.lines == pieces.lines);

    NoticeContext context;
    context.myUserId = 7;
    context.now = QDateTime::currentDateTime();
    for (const QString &line : whole.lines) {
        const SseLine read = readSseLine(line);
        FUZZ_CHECK(!(read.id && read.event));
        if (!read.event)
            continue;
        const RealtimeEventKind kind = classifyRealtimeEvent(realtimeEventType(*read.event));
        if (kind == RealtimeEventKind::Reconnect)
            (void)JsonRead::int64OrNone(read.event->value("last_id"_L1));
        if (kind == RealtimeEventKind::Message) {
            if (const auto notice = decideMessageNotice(*read.event, context))
                FUZZ_CHECK(!notice->body.isEmpty());
        }
    }
    return 0;
}
