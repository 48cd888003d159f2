/*
 * Supplies the frame and the text helpers that report pages are built from. PageHead opens a page
 * with its style and PageTail closes it with its script, so the two belong around one body. The
 * helpers between them turn text, link parts and lengths into markup, and nothing is kept between
 * calls.
 */
#include "rescue/output/html_page.h"

namespace korvel::rescue {
namespace {

// The class names have to match the markup: incomplete, framing and doubtful come from
// StatusClass, and a name changed on one side only loses its colour. The lend classes set both
// fill, for SVG shapes, and background, for HTML boxes.
constexpr const char* kStyle = R"(
body{font:14px/1.4 system-ui,sans-serif;margin:1em auto;max-width:1100px;padding:0 1em;color:#222}
h1{font-size:1.3em}h2{font-size:1.1em;margin:.2em 0}h2 small{font-weight:normal;color:#555}
svg{width:100%;height:auto;display:block;background:#fafafa;border:1px solid #ddd}
.strip .envelope{fill:#9ab;stroke:none}.strip a:hover rect{opacity:.7}
.pilot{fill:#7b9}.header{fill:#258}.pause{fill:#ddd}.body{fill:#2a6}
.file.doubtful .body{fill:#e90}.file.framing .body,.file.incomplete .body{fill:#c33}
.card{border:1px solid #ccc;border-left:6px solid #2a6;margin:1em 0;padding:.6em 1em;break-inside:avoid}
.card.doubtful{border-left-color:#e90}.card.framing,.card.incomplete{border-left-color:#c33}
table.row th{text-align:left;font-weight:normal;color:#555;padding-right:1em}
.plots{display:grid;grid-template-columns:1fr 2fr;gap:1em}.plots figure,.spot{margin:.5em 0}
.bar{fill:#58a}.decision{stroke:#c33;stroke-width:1.5}.label,.axis{font-size:11px;fill:#333}
.track{fill:#e4efe4}.timeline .framing{fill:#c33}.timeline .doubtful{fill:#e90}.damage{fill:#888}
.byte{fill:#fff4d6}.frame-bit{fill:#e6eefc}.grid{stroke:#bbb;stroke-width:.7}.middle{stroke:#999;stroke-dasharray:3 3}
.signal{fill:none;stroke:#124;stroke-width:1.2}.bit{font-size:11px;fill:#124}
figcaption{font-size:12px;color:#444}.more{color:#555}
.copies li{list-style:none}.swatch{display:inline-block;width:.9em;height:.9em;margin-right:.4em;vertical-align:-.1em}
.lend0{fill:#2a6;background:#2a6}.lend1{fill:#36c;background:#36c}.lend2{fill:#a5c;background:#a5c}.lend3{fill:#c83;background:#c83}.lend4{fill:#3aa;background:#3aa}.lend5{fill:#777;background:#777}
.map .doubtful{fill:#c33}
.listing pre{max-height:28em;overflow:auto;background:#fafafa;border:1px solid #ddd;padding:.4em;font-size:12px}
.listing .note{color:#c33;font-weight:bold}.listing .noted{background:#fde2c0}
:target{outline:3px solid #fc0}
@media print{body{max-width:none}.listing pre{max-height:none;overflow:visible}.card{break-inside:avoid}a{color:inherit;text-decoration:none}}
)";

// n and p step through the trouble spots of the page.
constexpr const char* kScript = R"(
(function(){var spots=Array.prototype.slice.call(document.querySelectorAll('figure.spot'));
document.body.setAttribute('data-spots',String(spots.length));var at=-1;
document.addEventListener('keydown',function(e){if(!spots.length||e.ctrlKey||e.metaKey||e.altKey)return;
if(e.key==='n')at=Math.min(at+1,spots.length-1);else if(e.key==='p')at=Math.max(at-1,0);else return;
location.hash='#'+spots[at].id;});})();
)";

}  // namespace

std::string Html(std::string_view utf8) {
    std::string out;
    // A single pass, so the ampersand of an escape is not escaped again, though a second call on
    // the result would do so. Bytes of multi-byte characters match no case and pass unchanged.
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Number(double value) {
    const double scaled = value * 10.0;
    // A negated range test, so that NaN, which fails both comparisons, also gives "0". The bounds
    // keep the conversion below within long long.
    if (!(scaled > -9e15 && scaled < 9e15)) return "0";
    // Rounds half away from zero: 12.34 is scaled to 123.4, raised to 123.9, cut to 123 and
    // printed as "12.3". A value such as -0.04 becomes 0 and loses its minus sign.
    const auto tenths = static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    const unsigned long long size = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
    std::string out = tenths < 0 ? "-" : "";
    out += std::to_string(size / 10);
    out += '.';
    out += static_cast<char>('0' + size % 10);
    return out;
}

std::string LinkPart(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == '-';
        // A slash is encoded too, so a path has to be passed one part at a time. A space gives
        // %20.
        out += plain ? std::string(1, c) : Format("%%%02X", byte);
    }
    return out;
}

std::string PageHead(const std::string& title) {
    // The policy allows inline style and script but no loads, so both have to stay inside the
    // page.
    return "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">"
           "<meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" + title + "</title><style>" + kStyle + "</style></head>\n<body id=\"top\">";
}

// The script collects the spots as soon as it runs, so it has to come after the figures.
std::string PageTail() { return std::string("<script>") + kScript + "</script></body></html>\n"; }

}  // namespace korvel::rescue
