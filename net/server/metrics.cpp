/*
 * Renders the server's counters, gauges and histograms as Prometheus text. RenderPrometheus fixes
 * the order of the metrics and passes them to a Writer, which appends to one string and puts the
 * node label on each sample. A family's header lines must be written before its samples. Values
 * are read one by one while rendering, so the output is not a single snapshot of all metrics.
 */
#include "net/server/metrics.h"

#include <charconv>
#include <cmath>

namespace net {
namespace {

// The protocol's codes, always listed so a rate over a code that has not happened yet is 0.
constexpr int kKnownCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// The shortest text that reads back as the same double: bucket bounds show as 0.00025, not
// 0.00025000000000000001.
std::string Number(double v) {
    // Infinities and NaN are spelled out because to_chars would write "inf" and "nan", not the
    // spelling used for this format.
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    if (std::isnan(v)) return "NaN";
    // The shortest form of a double takes at most 24 characters, so 32 are enough.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string("NaN");
}

class Writer {
public:
    // The node pair is escaped and formatted once, then reused by each sample.
    explicit Writer(const ServerMetrics& m) : node_("node=\"" + EscapeLabelValue(m.Node) + "\"") {}

    void Family(std::string_view name, std::string_view type, std::string_view help) {
        out_.append("# HELP ").append(name).append(" ").append(help).append("\n");
        out_.append("# TYPE ").append(name).append(" ").append(type).append("\n");
    }
    // `labels`: further pairs, already formatted (`code="3"`).
    void Sample(std::string_view name, std::string_view labels, double value) {
        // With node "a", the labels kind="http" and the value 3, the line ends in
        // {node="a",kind="http"} 3. The comma is added only when there are further labels.
        out_.append(name).append("{").append(node_);
        if (!labels.empty()) out_.append(",").append(labels);
        out_.append("} ").append(Number(value)).append("\n");
    }
    template <std::size_t N>
    void HistogramSamples(std::string_view name, const Histogram<N>& h) {
        // Prometheus buckets are cumulative, while the histogram keeps separate counts. With two
        // bounds and counts of 2, 3 and 1, the lines read 2, 5 and, for +Inf, 6.
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < N; ++i) {
            cumulative += h.Bucket(i);
            Sample(std::string(name) + "_bucket", "le=\"" + Number(h.Bounds()[i]) + "\"",
                   static_cast<double>(cumulative));
        }
        // The count is the buckets' sum, so a scrape in the middle of an update stays consistent.
        cumulative += h.Bucket(N);
        Sample(std::string(name) + "_bucket", "le=\"+Inf\"", static_cast<double>(cumulative));
        Sample(std::string(name) + "_sum", "", h.Sum());
        Sample(std::string(name) + "_count", "", static_cast<double>(cumulative));
    }
    // Moves the text out, so it is meant as the last call on a writer.
    std::string Take() { return std::move(out_); }

private:
    std::string node_;
    std::string out_;
};

// Writes one family with two samples that differ only in the direction label, so queries can add
// or compare them.
void Directions(Writer& w, std::string_view name, std::string_view help, const Counter& in,
                const Counter& out) {
    w.Family(name, "counter", help);
    w.Sample(name, "direction=\"in\"", static_cast<double>(in.Value()));
    w.Sample(name, "direction=\"out\"", static_cast<double>(out.Value()));
}

}  // namespace

// These strings become label values, so renaming one starts a new time series and breaks queries
// on the old name.
const char* ToString(DropCause cause) {
    switch (cause) {
        case DropCause::Flood:
            return "flood";
        case DropCause::TooSlow:
            return "too_slow";
        case DropCause::Limit:
            return "limit";
        case DropCause::Count_:
            // Count_ is listed without a name of its own and shares "other" with values outside
            // the enum.
            break;
    }
    return "other";
}

std::string EscapeLabelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    // One pass over the input, so the backslashes it adds are not escaped again: a"b becomes a\"b,
    // and a single backslash becomes two.
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string RenderPrometheus(const ServerMetrics& m) {
    Writer w(m);
    w.Family("yomibi_connections", "gauge", "Open connections, by kind.");
    w.Sample("yomibi_connections", "kind=\"websocket\"",
             static_cast<double>(m.WebSocketConnections.Value()));
    w.Sample("yomibi_connections", "kind=\"http\"", static_cast<double>(m.HttpConnections.Value()));
    w.Family("yomibi_rooms", "gauge",
             "Rooms open, empty ones waiting out their time to live included.");
    w.Sample("yomibi_rooms", "", static_cast<double>(m.Rooms.Value()));
    w.Family("yomibi_players", "gauge",
             "Players in rooms, by state (inactive: lost, holding a place to rejoin).");
    w.Sample("yomibi_players", "state=\"active\"", static_cast<double>(m.Players.Value()));
    w.Sample("yomibi_players", "state=\"inactive\"",
             static_cast<double>(m.InactivePlayers.Value()));
    w.Family("yomibi_lobby_members", "gauge", "Clients in a lobby.");
    w.Sample("yomibi_lobby_members", "", static_cast<double>(m.LobbyMembers.Value()));

    Directions(w, "yomibi_frames_total", "WebSocket frames received and sent.", m.FramesIn,
               m.FramesOut);
    Directions(w, "yomibi_messages_total",
               "Room-service messages received, and sent (one per recipient).", m.MessagesIn,
               m.MessagesOut);
    Directions(w, "yomibi_bytes_total", "WebSocket payload bytes received and sent.", m.BytesIn,
               m.BytesOut);

    w.Family("yomibi_refusals_total", "counter", "Requests refused with an error code, by code.");
    // Marks the codes to write even at zero. Each entry of kKnownCodes is used as an index here,
    // so it must stay below kRefusalCodes when codes are added.
    std::array<bool, ServerMetrics::kRefusalCodes> listed{};
    for (int code : kKnownCodes) listed[code] = true;
    // Starts at 1, so code 0 is not written. A code outside the known list appears once its
    // counter is no longer 0.
    for (std::size_t code = 1; code < ServerMetrics::kRefusalCodes; ++code)
        if (listed[code] || m.Refusals[code].Value() != 0)
            w.Sample("yomibi_refusals_total", "code=\"" + std::to_string(code) + "\"",
                     static_cast<double>(m.Refusals[code].Value()));

    w.Family("yomibi_drops_total", "counter", "Clients the server disconnected, by cause.");
    // Every slot is written, zeros included, so each cause has a series from the first scrape. The
    // index is the enum value, which ties the order of Drops to DropCause.
    for (std::size_t i = 0; i < m.Drops.size(); ++i)
        w.Sample("yomibi_drops_total",
                 std::string("cause=\"") + ToString(static_cast<DropCause>(i)) + "\"",
                 static_cast<double>(m.Drops[i].Value()));

    w.Family("yomibi_http_requests_total", "counter",
             "Plain HTTP requests answered, refusals included.");
    w.Sample("yomibi_http_requests_total", "", static_cast<double>(m.HttpRequests.Value()));

    w.Family("yomibi_messages_per_frame", "histogram",
             "Messages in each WebSocket frame received.");
    // Writes the bucket, sum and count lines under the family header just above, which names the
    // base metric without those suffixes.
    w.HistogramSamples("yomibi_messages_per_frame", m.MessagesPerFrame);
    w.Family(
        "yomibi_relay_latency_seconds", "histogram",
        "Time from a client's first waiting message to the write of the frame that carries it.");
    w.HistogramSamples("yomibi_relay_latency_seconds", m.RelayLatency);
    return w.Take();
}

}  // namespace net
