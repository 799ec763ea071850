/*
 * Writes the SOAP request envelope of the backorder service as text and reads its answers back
 * with pugixml. BuildBackorderEnvelope wraps each name and the credentials in typed string
 * elements through AppendString, which escapes every value with XmlEscape. ReadBackorderAnswer
 * first refuses any text holding a document type (HasDoctype), then walks Envelope, Body, the
 * operation's Response and its Return by local name, resolving href references through one
 * References object kept for the whole answer. BackorderEndpoint derives the request address from
 * the configured one.
 */
#include "jobs/BackorderSoap.h"

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

constexpr std::string_view kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<soap:Body soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr std::string_view kEnvelopeClose = "</soap:Body></soap:Envelope>";

// The element name without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node) {
    // Only the first colon splits: "soapenv:Body" gives "Body", and "Body" stays as it is.
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node ChildByLocalName(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // Only element nodes count, so text and comments between elements are skipped; the first
        // match wins, and a null parent yields a null node.
        if (child.type() == pugi::node_element && LocalName(child) == name) {
            return child;
        }
    }
    return {};
}

// SOAP encoding may give an item or a value by reference (href="#id") to an element elsewhere
// in the Body ("multiRef"). The ids are collected once per answer, on the first reference.
class References {
  public:
    explicit References(const pugi::xml_node& root) : root_(root) {}

    pugi::xml_node Resolve(const pugi::xml_node& node) {
        const pugi::xml_attribute href = node.attribute("href");
        // A node without href, or whose href does not start with '#', is its own value; a null
        // node comes back null.
        if (!href || href.value()[0] != '#') {
            return node;
        }
        // The Body is walked only once, on the first reference, so an answer without references is
        // never walked.
        if (!collected_) {
            collected_ = true;
            Collect(root_);
        }
        // The id is the href text after '#'; an unknown id gives a null node, which callers treat
        // as a missing value.
        const auto it = ids_.find(href.value() + 1);
        return it == ids_.end() ? pugi::xml_node() : it->second;
    }

  private:
    void Collect(const pugi::xml_node& node) {
        // An explicit stack: a deeply nested answer must not exhaust the thread's stack.
        std::vector<pugi::xml_node> pending{node};
        while (!pending.empty()) {
            const pugi::xml_node current = pending.back();
            pending.pop_back();
            if (const pugi::xml_attribute id = current.attribute("id")) {
                // emplace keeps the first element with a given id that the walk reaches; later
                // duplicates are ignored.
                ids_.emplace(id.value(), current);
            }
            for (pugi::xml_node child = current.first_child(); child;
                 child = child.next_sibling()) {
                if (child.type() == pugi::node_element) {
                    pending.push_back(child);
                }
            }
        }
    }

    pugi::xml_node root_;
    bool collected_ = false;
    std::unordered_map<std::string, pugi::xml_node> ids_;
};

std::string ValueOf(References& refs, const pugi::xml_node& item, std::string_view name) {
    const pugi::xml_node value = refs.Resolve(ChildByLocalName(item, name));
    // A missing or unresolved child gives an empty string.
    return value ? value.text().get() : "";
}

void AppendString(std::string& xml, std::string_view element, std::string_view value) {
    xml += '<';
    xml += element;
    xml += " xsi:type=\"xsd:string\">";
    xml += XmlEscape(value);
    xml += "</";
    xml += element;
    xml += '>';
}

}  // namespace

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\r':
                out += "&#13;";  // a literal CR would reach the service as LF
                break;
            default:
                // Control characters other than tab and LF are dropped; bytes from 0x80 up pass
                // unchanged, so UTF-8 text survives. Example: "a<b" followed by byte 0x01 becomes
                // "a&lt;b".
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') {
                    out += c;
                }
                break;
        }
    }
    return out;
}

std::string BuildBackorderEnvelope(std::string_view operation,
                                   const std::vector<std::string>& names, bool array,
                                   std::string_view login, std::string_view password) {
    std::string xml(kEnvelopeOpen);
    xml += "<snp:";
    xml += operation;
    xml += " xmlns:snp=\"BackorderInfoService\">";
    if (array) {
        // The arrayType carries the item count: two names give xsd:string[2] followed by two item
        // elements.
        xml += "<names xsi:type=\"soapenc:Array\" soapenc:arrayType=\"xsd:string[" +
               std::to_string(names.size()) + "]\">";
        for (const std::string& name : names) {
            AppendString(xml, "item", name);
        }
        xml += "</names>";
    } else {
        // With no names, the single-name form still writes an empty name element.
        AppendString(xml, "name", names.empty() ? std::string_view() : names.front());
    }
    xml += "<whoAmI xsi:type=\"snp:PartnerAuthentication\">";
    AppendString(xml, "loginName", login);
    AppendString(xml, "password", password);
    xml += "</whoAmI></snp:";
    xml += operation;
    xml += '>';
    xml += kEnvelopeClose;
    return xml;
}

bool HasDoctype(std::string_view xml) {
    constexpr std::string_view kDoctype = "<!doctype";
    // Each "<!" is tried in turn, so a comment or CDATA section ahead of the declaration does not
    // hide it.
    for (std::size_t at = xml.find("<!"); at != std::string_view::npos;
         at = xml.find("<!", at + 2)) {
        const std::string_view rest = xml.substr(at, kDoctype.size());
        if (rest.size() == kDoctype.size() &&
            std::equal(rest.begin(), rest.end(), kDoctype.begin(), [](char a, char b) {
                // Only the answer's side is lowercased, since kDoctype already is; "<!DocType"
                // matches.
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
            })) {
            return true;
        }
    }
    return false;
}

int ReadBackorderAnswer(std::string_view operation, std::string_view xml,
                        std::vector<BackorderInfo>& out) {
    out.clear();
    // The check runs on the raw text before parsing, so a declaration, and any entity it would
    // define, never reaches the parser.
    if (HasDoctype(xml)) {
        return kBackorderDoctype;
    }
    pugi::xml_document doc;
    // Strings are UTF-8 on the wire: the encoding is not guessed, so no other encoding can hide
    // a declaration from the check above. The predefined entities and character references
    // still decode (parse_escapes is part of the defaults).
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) {
        return kBackorderUnreadable;
    }
    const pugi::xml_node envelope = doc.document_element();
    if (LocalName(envelope) != "Envelope") {
        return kBackorderUnreadable;
    }
    const pugi::xml_node body = ChildByLocalName(envelope, "Body");
    if (!body) {
        return kBackorderUnreadable;
    }
    // A Fault directly under Body wins over any response beside it.
    if (ChildByLocalName(body, "Fault")) {
        return kBackorderFault;
    }
    const std::string operationName(operation);
    const pugi::xml_node response = ChildByLocalName(body, operationName + "Response");
    // References resolve within the Body, where multiRef elements sit.
    References refs(body);
    const pugi::xml_node result =
        refs.Resolve(ChildByLocalName(response, operationName + "Return"));
    // A missing Response makes the Return lookup null as well, so both cases end here.
    if (!response || !result) {
        return kBackorderUnreadable;
    }
    for (pugi::xml_node child = result.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        // An item that does not resolve still adds an empty BackorderInfo, keeping one entry per
        // element of the Return array.
        const pugi::xml_node item = refs.Resolve(child);
        BackorderInfo info;
        if (item) {
            info.domainName = ValueOf(refs, item, "domainName");
            info.available = ValueOf(refs, item, "available");
        }
        out.push_back(std::move(info));
    }
    return kBackorderOk;
}

std::string BackorderEndpoint(std::string_view url) {
    const auto scheme = url.find("://");
    // The host starts after "://", or at the very start when there is no scheme.
    const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto pathStart = url.find_first_of("/?#", hostStart);
    // host is everything before the path, scheme and port included, so an address of only scheme,
    // host and port, with or without a closing "/", becomes that prefix plus the service path.
    const std::string_view host = url.substr(0, pathStart);
    const std::string_view rest =
        pathStart == std::string_view::npos ? std::string_view() : url.substr(pathStart);
    // A query or fragment right after the host counts as the rest here, so such an address is used
    // unchanged.
    if (rest.empty() || rest == "/") {
        return std::string(host) + "/services/BackorderInfoService";
    }
    return std::string(url);
}
